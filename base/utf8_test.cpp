#include "base/utf8.h"

#include <gtest/gtest.h>

namespace base {
namespace {

// Each row: bytes, whether they are well-formed, the replacement text, and the first code point
// with the bytes it takes (U+FFFD and the maximal subpart's length where the start is ill-formed).
struct Case {
  std::string_view input;
  bool valid;
  std::string_view replaced;
  char32_t first;
  size_t first_length;
};

constexpr std::string_view kFffd = "\uFFFD";

const Case kCases[] = {
    {"about.html", true, "about.html", U'a', 1},
    {std::string_view("\0x", 2), true, std::string_view("\0x", 2), 0, 1},  // NUL is a character
    {"\u00e9\u20ac\U0001F600", true, "\u00e9\u20ac\U0001F600", 0xE9, 2},
    {"\u07ff", true, "\u07ff", 0x7FF, 2},
    {"\uffff", true, "\uffff", 0xFFFF, 3},
    {"\U0010FFFF", true, "\U0010FFFF", 0x10FFFF, 4},
    {"\uFFFD", true, "\uFFFD", 0xFFFD, 3},  // a replacement character already there stays
    // Bytes that never begin a sequence.
    {"a\xff"
     "b",
     false,
     "a\uFFFD"
     "b",
     U'a', 1},
    {"\x80\x80", false, "\uFFFD\uFFFD", 0xFFFD, 1},
    {"\xf5\x80", false, "\uFFFD\uFFFD", 0xFFFD, 1},
    // Overlong forms: C0/C1 never lead; E0 and F0 refuse the short second bytes.
    {"\xc0\xaf", false, "\uFFFD\uFFFD", 0xFFFD, 1},
    {"\xc1\xbf", false, "\uFFFD\uFFFD", 0xFFFD, 1},
    {"\xe0\x80\xaf", false, "\uFFFD\uFFFD\uFFFD", 0xFFFD, 1},
    {"\xf0\x8f\xbf\xbf", false, "\uFFFD\uFFFD\uFFFD\uFFFD", 0xFFFD, 1},
    // Surrogates, and code points above U+10FFFF.
    {"\xed\xa0\x80", false, "\uFFFD\uFFFD\uFFFD", 0xFFFD, 1},
    {"\xed\xbf\xbf", false, "\uFFFD\uFFFD\uFFFD", 0xFFFD, 1},
    {"\xed\x9f\xbf", true, "\xed\x9f\xbf", 0xD7FF, 3},
    {"\xf4\x90\x80\x80", false, "\uFFFD\uFFFD\uFFFD\uFFFD", 0xFFFD, 1},
    // Truncation: a started sequence is one subpart, at the end or before another byte.
    {"\xc3", false, kFffd, 0xFFFD, 1},
    {"\xe2\x82", false, kFffd, 0xFFFD, 2},
    {"\xf0\x9f\x98", false, kFffd, 0xFFFD, 3},
    {"\xe2\x82z", false, "\uFFFDz", 0xFFFD, 2},
    {"\xf0\x9f\x98\xe2\x82\xac", false, "\uFFFD\u20ac", 0xFFFD, 3},
    {"\xe1\x80\xe1\x80\x80", false, "\uFFFD\u1000", 0xFFFD, 2},
};

TEST(Utf8, DecodesValidatesAndReplacesByMaximalSubpart) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
    EXPECT_EQ(is_valid_utf8(c.input), c.valid);
    EXPECT_EQ(to_valid_utf8(c.input), c.replaced);
    const auto first = decode_utf8_or_replacement(c.input);
    EXPECT_EQ(first.value, c.first);
    EXPECT_EQ(first.length, c.first_length);
    const auto strict = decode_utf8(c.input);
    const bool starts_well_formed = c.input.starts_with("\uFFFD") || c.first != 0xFFFD;
    ASSERT_EQ(strict.has_value(), starts_well_formed);
    if (strict) {
      EXPECT_EQ(strict->length, c.first_length);
    }
  }
}

TEST(Utf8, EmptyText) {
  EXPECT_TRUE(is_valid_utf8(""));
  EXPECT_EQ(to_valid_utf8(""), "");
  EXPECT_FALSE(decode_utf8(""));
}

}  // namespace
}  // namespace base
