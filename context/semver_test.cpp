/*
 * Table-driven tests of the semantic version parser and writer. Each text in the valid table must
 * parse to the listed fields and be written back byte for byte. Each text in the invalid table
 * must fail to parse. The tables cover leading zeros, empty identifiers, missing parts, stray
 * characters and numbers one past the 64-bit maximum.
 */
#include "context/semver.h"

#include <gtest/gtest.h>

namespace context {
namespace {

struct Valid {
  std::string_view text;
  SemVer expected;
};

TEST(SemVer, ParsesTheWholeGrammarAndWritesItBack) {
  const Valid cases[] = {
      {"1.0.0", {1, 0, 0, {}, {}}},
      {"0.0.0", {0, 0, 0, {}, {}}},
      {"10.20.30", {10, 20, 30, {}, {}}},
      {"18446744073709551615.0.1", {UINT64_MAX, 0, 1, {}, {}}},
      {"1.2.3-alpha", {1, 2, 3, {"alpha"}, {}}},
      {"1.2.3-alpha.1.0a.x-y", {1, 2, 3, {"alpha", "1", "0a", "x-y"}, {}}},
      {"1.2.3-0", {1, 2, 3, {"0"}, {}}},
      {"1.2.3--", {1, 2, 3, {"-"}, {}}},
      {"1.2.3-rc-1", {1, 2, 3, {"rc-1"}, {}}},
      {"1.2.3+build.001", {1, 2, 3, {}, {"build", "001"}}},
      {"1.2.3-beta+exp.sha.5114f85", {1, 2, 3, {"beta"}, {"exp", "sha", "5114f85"}}},
      {"1.2.3+meta-with-dash", {1, 2, 3, {}, {"meta-with-dash"}}},
      {"1.2.3-a+b-c", {1, 2, 3, {"a"}, {"b-c"}}},
  };
  for (const Valid& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_semver(c.text);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(*parsed, c.expected);
    // Each valid text is already in the writer's form, so the round trip must reproduce it
    // exactly.
    EXPECT_EQ(to_string(*parsed), c.text);
  }
}

TEST(SemVer, RefusesTextsOutsideTheGrammar) {
  const std::string_view cases[] = {
      "",
      "1",
      "1.0",
      "1.0.0.0",
      "01.0.0",
      "1.00.0",
      "1.0.01",
      "-1.0.0",
      "1.-0.0",
      "v1.0.0",
      " 1.0.0",
      "1.0.0 ",
      "1..0",
      "1.0.",
      "1.0.0-",
      "1.0.0+",
      "1.0.0-alpha..1",
      "1.0.0-alpha.",
      "1.0.0-01",
      "1.0.0-alpha.007",
      "1.0.0-al_pha",
      "1.0.0+bu!ld",
      "1.0.0+a..b",
      "1.0.0-é",
      "18446744073709551616.0.0",
      "1.0.99999999999999999999",
  };
  for (std::string_view text : cases) {
    EXPECT_FALSE(parse_semver(text).ok()) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace context
