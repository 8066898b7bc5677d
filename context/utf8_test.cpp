#include "context/utf8.h"

#include <gtest/gtest.h>

namespace context {
namespace {

TEST(Utf8, ReplacesEachMaximalIllFormedSubpart) {
  const struct {
    std::string_view input, expected;
  } cases[] = {
      {"", ""},
      {"about.html", "about.html"},
      {"\u00e9\u20ac\U0001F600", "\u00e9\u20ac\U0001F600"},
      {"a\xff"
       "b",
       "a\uFFFD"
       "b"},
      {"\xc3", "\uFFFD"},      // truncated two-byte sequence
      {"\xe2\x82", "\uFFFD"},  // truncated three-byte sequence: one subpart
      {"\xe2\x82z", "\uFFFDz"},
      {"\xc0\xaf", "\uFFFD\uFFFD"},                      // overlong form: two subparts
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},            // surrogate
      {"\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\x80\x80", "\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_valid_utf8(c.input), c.expected) << testing::PrintToString(c.input);
  }
}

}  // namespace
}  // namespace context
