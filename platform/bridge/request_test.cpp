/*
 * Tests the request parser's three outcomes (no answer, an error answer and a request) along with
 * the exact reply envelopes and string escaping.
 */
#include "platform/bridge/request.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ParseRequest, ReadsIdCommandAndPayload) {
  auto parsed = parse_request(R"(7 {"cmd":"store_token","args":{"token":"x"}})");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->id, 7u);
  ASSERT_TRUE(parsed->request.ok());
  EXPECT_EQ(parsed->request->command, "store_token");
  EXPECT_EQ(std::get<nlohmann::json>(parsed->request->payload), nlohmann::json({{"token", "x"}}));

  auto bytes = parse_request(R"(8 {"cmd":"upload","bytes":"AAEC/w=="})");
  ASSERT_TRUE(bytes && bytes->request.ok());
  EXPECT_EQ(std::get<std::vector<uint8_t>>(bytes->request->payload),
            (std::vector<uint8_t>{0, 1, 2, 255}));

  // An empty base64 string gives an empty byte payload, not an error.
  auto empty_bytes = parse_request(R"(9 {"cmd":"upload","bytes":""})");
  ASSERT_TRUE(empty_bytes && empty_bytes->request.ok());
  EXPECT_TRUE(std::get<std::vector<uint8_t>>(empty_bytes->request->payload).empty());

  // Command names are taken as sent, NUL and all.
  auto nul = parse_request(R"(10 {"cmd":"get_token\u0000x","args":null})");
  ASSERT_TRUE(nul && nul->request.ok());
  EXPECT_EQ(nul->request->command, std::string("get_token\0x", 11));
  EXPECT_TRUE(std::get<nlohmann::json>(nul->request->payload).is_null());
}

TEST(ParseRequest, WithoutAnIdThereIsNothingToAnswer) {
  // Each of these fails on the id. The cases are a missing space, an empty id, non-digits and a
  // sign. 2^53 is one past the largest safe integer, one value overflows uint64, and "1e3" and
  // "0x10" are only partly read.
  for (const char* detail : {"", " {}", "x {}", "-1 {}", "1", "9007199254740992 {}",
                             "99999999999999999999 {}", "1e3 {}", "0x10 {}"}) {
    EXPECT_FALSE(parse_request(detail)) << detail;
  }
}

TEST(ParseRequest, MalformedBodiesAreAnsweredWithAnError) {
  // Each of these has the readable id 3 and so gets an error reply. The cases are empty or cut
  // JSON, a non-object, a missing or non-string cmd, and bytes that are not a string or not
  // base64.
  for (const char* detail : {
           "3 ", "3 {", "3 []", R"(3 {"args":{}})", R"(3 {"cmd":5})", R"(3 {"cmd":"x","bytes":7})",
           R"(3 {"cmd":"x","bytes":"not base64!"})",
           R"(3 {"cmd":"\ud800"})",  // a lone surrogate has no UTF-8 form
       }) {
    auto parsed = parse_request(detail);
    ASSERT_TRUE(parsed) << detail;
    EXPECT_EQ(parsed->id, 3u);
    EXPECT_FALSE(parsed->request.ok()) << detail;
  }
}

TEST(Replies, EnvelopeTheValueOrTheErrorText) {
  EXPECT_EQ(success_reply(4, "null"), R"({"id":4,"ok":true,"value":null})");
  EXPECT_EQ(success_reply(4, R"("a")"), R"({"id":4,"ok":true,"value":"a"})");
  EXPECT_EQ(failure_reply(5, "Command x not found"),
            R"({"id":5,"ok":false,"error":"Command x not found"})");
}

TEST(Replies, StringsEscapeOnlyWhatJsonNeeds) {
  struct Case {
    std::string text;
    const char* json;
  };
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"q\"b\\s/", R"("q\"b\\s/")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
      {std::string("nul\0", 4), R"("nul\u0000")"},
      {"Versió €", "\"Versió €\""},
      {"bad \xff byte", "\"bad \xEF\xBF\xBD byte\""},
      // One U+FFFD for each maximal ill-formed subpart: a cut sequence, then a surrogate.
      {"\xe2\x82z\xed\xa0\x80", "\"\uFFFDz\uFFFD\uFFFD\uFFFD\""},
  };
  for (const auto& c : cases) EXPECT_EQ(json_string(c.text), c.json) << c.text;
}

}  // namespace
}  // namespace platform
