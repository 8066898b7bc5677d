/*
 * Checks percent_encode against each encode set, a round trip of a token through percent_decode,
 * and that percent_decode copies malformed escapes through as typed.
 */
#include <gtest/gtest.h>

#include "url/url.h"

namespace url {
namespace {

// Each row puts a code point just inside one set and just outside the set before it.
TEST(PercentEncodeTest, SetsDifferWhereTheyShould) {
  struct Case {
    std::string_view input;
    EncodeSet set;
    std::string_view expected;
  };
  // The last row passes a lone 0xFF, which is replaced by U+FFFD before encoding.
  const Case cases[] = {
      {"a\x1F\x7F~ \xC3\xA9", EncodeSet::C0Control, "a%1F%7F~ %C3%A9"},
      {" \"<>`#", EncodeSet::Fragment, "%20%22%3C%3E%60#"},
      {" \"<>#'`", EncodeSet::Query, "%20%22%3C%3E%23'`"},
      {"'", EncodeSet::SpecialQuery, "%27"},
      {"?^`{}|/", EncodeSet::Path, "%3F%5E%60%7B%7D|/"},
      {"/:;=@[\\]|$&", EncodeSet::Userinfo, "%2F%3A%3B%3D%40%5B%5C%5D%7C$&"},
      {"$%&+,!'()*-._~", EncodeSet::Component, "%24%25%26%2B%2C!'()*-._~"},
      {"\xFF", EncodeSet::Component, "%EF%BF%BD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(percent_encode(c.input, c.set), c.expected) << c.input;
  }
}

TEST(PercentEncodeTest, TokenRoundTripsThroughAQuery) {
  // The token holds '+', '/', '=', '&', ' ' and '%', each in the Component set, so decoding must
  // give it back exactly.
  const std::string token = "eyJh+b/c=d&e f%";
  const std::string encoded = percent_encode(token, EncodeSet::Component);
  EXPECT_EQ(encoded, "eyJh%2Bb%2Fc%3Dd%26e%20f%25");
  EXPECT_EQ(percent_decode(encoded), token);
  // With space_as_plus a space becomes '+' rather than "%20".
  EXPECT_EQ(percent_encode("a b", EncodeSet::Component, true), "a+b");
}

TEST(PercentDecodeTest, LeavesMalformedSequencesAlone) {
  struct Case {
    std::string_view input;
    std::string_view expected;
  };
  // "%%41" gives "%A" because the first '%' is followed by a non-hex '%' and stays literal, and
  // decoding resumes at the second; lower-case digits decode too.
  const Case cases[] = {
      {"%41%62", "Ab"}, {"%zz", "%zz"}, {"%4", "%4"},           {"%", "%"},
      {"100%", "100%"}, {"%%41", "%A"}, {"%c3%A9", "\xC3\xA9"},
  };
  for (const Case& c : cases) EXPECT_EQ(percent_decode(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace url
