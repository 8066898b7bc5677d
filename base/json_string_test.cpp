/*
 * Checks json_string two ways: against exact expected output for the escaped and the copied bytes,
 * and by parsing its output with nlohmann::json to confirm that the original text comes back
 * unchanged.
 */
#include "base/json_string.h"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace base {
namespace {

struct Case {
  std::string text;
  std::string json;
};

TEST(JsonString, EscapesExactlyTheCharactersJsonNeeds) {
  const Case cases[] = {
      {"", R"("")"},
      {"abc123", R"("abc123")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\dir\\", R"("C:\\dir\\")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("a\0b", 3), R"("a\u0000b")"},
      {"\x01\x0b\x1f", R"("\u0001\u000b\u001f")"},
      {"\x1a\x1e", R"("\u001a\u001e")"},
      // Not escaped: the slash, DEL, and multi-byte UTF-8 copied byte for byte.
      {"https://app.tovarel.com/x", R"("https://app.tovarel.com/x")"},
      {"\x7f", "\"\x7f\""},
      {"Grüße €𝄞", "\"Grüße €𝄞\""},
      {" ~!#$%&'()*+,-.:;<=>?@[]^_`{|}", R"(" ~!#$%&'()*+,-.:;<=>?@[]^_`{|}")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json_string(c.text), c.json) << "text: " << c.text;
  }
}

TEST(JsonString, DecodesBackToTheStoredText) {
  std::string every_byte_below_0x80;
  // All 128 ASCII bytes, NUL and DEL included, so the round trip proves that every escape decodes
  // back to its byte.
  for (int b = 0; b < 0x80; ++b) every_byte_below_0x80.push_back(static_cast<char>(b));
  const std::string texts[] = {every_byte_below_0x80, "tok\"en\\with\nbreaks", "ÀÉ漢字🙂",
                               std::string(300, 'x')};
  for (const auto& text : texts) {
    EXPECT_EQ(nlohmann::json::parse(json_string(text)).get<std::string>(), text);
  }
}

}  // namespace
}  // namespace base
