/*
 * Table tests for Glob. Each pattern is compiled, matched against a label and must return its own
 * text. Patterns with brackets or ill-formed UTF-8 must fail to compile.
 */
#include "context/glob.h"

#include <gtest/gtest.h>

namespace context {
namespace {

struct Case {
  std::string_view pattern;
  std::string_view label;
  bool matches;
};

TEST(Glob, MatchesWholeLabelsByCodePoint) {
  // "*a*a*a*a*b" against thirty a's never matches and forces backtracking at every star; because
  // the matcher keeps only the last star, the work stays within pattern length times label length.
  // A lone lead byte, as in "caf\xc3", must not match "é".
  const Case cases[] = {
      // literal: the whole label, case-sensitive
      {"main", "main", true},
      {"main", "mai", false},
      {"main", "main2", false},
      {"main", "Main", false},
      {"main", "", false},
      {"", "", true},
      {"", "a", false},
      // "*": any run, the empty one and "/" included
      {"w*", "w", true},
      {"w*", "w1718000000000", true},
      {"w*", "w/x", true},
      {"w*", "W1", false},
      {"w*", "about", false},
      {"w*", "xw", false},
      {"*", "", true},
      {"*", "any/thing", true},
      {"*main", "main", true},
      {"*main", "the-main", true},
      {"*main", "mainx", false},
      {"a*b*c", "abc", true},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "abcbc", true},
      {"a*b*c", "acb", false},
      {"a**b", "ab", true},
      {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      // "?": exactly one code point, however many bytes it takes
      {"w?", "w1", true},
      {"w?", "w", false},
      {"w?", "w12", false},
      {"w?", "w\u00e9", true},
      {"w?", "w\U0001F600", true},
      {"?*", "", false},
      // non-ASCII literals compare by code point
      {"caf\u00e9", "caf\u00e9", true},
      {"caf\u00e9", "cafe", false},
      {"*\u00e9", "caf\u00e9", true},
      {"*\u00e9", "caf\xc3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.pattern << "\" vs \"" << c.label << '"');
    const auto glob = Glob::compile(c.pattern);
    ASSERT_TRUE(glob.ok()) << glob.error();
    EXPECT_EQ(glob->matches(c.label), c.matches);
    // text() returns the pattern exactly as given, whichever shape it compiled to.
    EXPECT_EQ(glob->text(), c.pattern);
  }
}

TEST(Glob, RefusesUnsupportedOrIllFormedPatterns) {
  // Brackets are refused whether or not they pair up, and each ill-formed UTF-8 sequence is
  // refused rather than read as literal bytes.
  const std::string_view cases[] = {"w[0-9]*", "]", "[", "w\xff", "\xc3", "\xed\xa0\x80"};
  for (std::string_view pattern : cases) {
    EXPECT_FALSE(Glob::compile(pattern).ok()) << '"' << pattern << '"';
  }
}

}  // namespace
}  // namespace context
