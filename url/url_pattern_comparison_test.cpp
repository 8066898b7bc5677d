// Components that match by comparison against the same components forced through their
// regular expression: every pattern of the table meets every input, and match results and
// groups must be equal.
#include <gtest/gtest.h>

#include "url/url_pattern.h"
#include "url/url_pattern_internal.h"

namespace url::pattern {
namespace {

struct ComponentKind {
  std::string_view name;
  EncodingCallback encode;
  Options options;
};

Options ignoring_case(Options options) {
  options.ignore_case = true;
  return options;
}

std::string printable(std::string_view s) {
  std::string out;
  for (char ch : s) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte >= 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

constexpr std::string_view kInputs[] = {
    "",
    ".",
    ".tovarel.com",
    "tovarel.com",
    "app.tovarel.com",
    "a.b.c.tovarel.com",
    "xtovarel.com",
    "app.tovarel.com.evil.example",
    "app.tovarel.co",
    "a\nb.tovarel.com",
    "a\rb.tovarel.com",
    "\xE2\x80\xA8.tovarel.com",
    "\xE2\x80\xA9",
    "\xE2\x80",
    "\xE2\x80\xA8",
    "\xE2\xE2\x80\xA8",
    "\xFF.tovarel.com",
    "\xC3.tovarel.com",
    "caf\xC3\xA9.tovarel.com",
    "/",
    "//",
    "/a",
    "/a/",
    "/a/b",
    "/A/B",
    "/a\n",
    "/index.html",
    "/x.HTML",
    "abc",
    "ABC",
    "aBc",
    "k",
    "\xE2\x84\xAA",  // KELVIN SIGN, folds to k
    "s",
    "\xC5\xBF",  // LONG S, folds to s
    "ss",
    "\xC3\x9F",  // SHARP S, folds to ss
};

TEST(UrlPatternComparison, AgreesWithTheRegularExpression) {
  const ComponentKind kinds[] = {
      {"hostname", canonicalize_hostname, hostname_options()},
      {"pathname", canonicalize_pathname, pathname_options()},
      {"pathname, ignoring case", canonicalize_pathname, ignoring_case(pathname_options())},
      {"search", canonicalize_search, default_options()},
      {"search, ignoring case", canonicalize_search, ignoring_case(default_options())},
  };
  struct Case {
    std::string_view pattern;
    size_t kind;    // index into kinds
    bool compared;  // expected to match without the regular expression
  };
  const Case cases[] = {
      {"*.tovarel.com", 0, true},
      {"*", 0, true},
      {"tovarel.com", 0, true},
      {"*tovarel.com", 0, true},
      {"app.*", 0, true},
      {"a*m", 0, true},
      {"{*.}?tovarel.com", 0, false},
      {":sub.tovarel.com", 0, false},
      {"/*", 1, true},
      {"/a/*", 1, true},
      {"/*/b", 1, true},
      {"/*.html", 1, true},
      {"/a", 1, true},
      {"*", 1, true},
      {"/*?", 1, false},
      {"/*+", 1, false},
      {"/:name", 1, false},
      {"/(.*)", 1, true},  // read as the full wildcard
      {"/*", 2, true},
      {"/*/", 2, true},
      {"/a/*", 2, false},
      {"/a", 2, true},
      {"*", 3, true},
      {"abc", 3, true},
      {"a*c", 3, true},
      {"*", 4, true},
      {"abc", 4, true},
      {"k", 4, true},
      {"s", 4, true},
      {"ss", 4, true},
      {"a*c", 4, false},
      {"caf\xC3\xA9", 3, true},  // encoded to ASCII before it is compared
  };
  for (const Case& c : cases) {
    const ComponentKind& kind = kinds[c.kind];
    SCOPED_TRACE(std::string(kind.name) + " " + std::string(c.pattern));
    auto compared = CompiledComponent::compile(c.pattern, kind.encode, kind.options);
    ASSERT_TRUE(compared) << compared.error();
    auto regex = [&] {
      ScopedRegexOnly regex_only;
      return CompiledComponent::compile(c.pattern, kind.encode, kind.options);
    }();
    ASSERT_TRUE(regex) << regex.error();
    ASSERT_TRUE(regex->uses_regex());
    EXPECT_EQ(!compared->uses_regex(), c.compared);
    EXPECT_EQ(compared->pattern_string(), regex->pattern_string());
    EXPECT_EQ(compared->names(), regex->names());
    for (std::string_view input : kInputs) {
      std::vector<std::optional<std::string>> compared_groups, regex_groups;
      const bool compared_match = compared->match(input, &compared_groups);
      EXPECT_EQ(compared_match, regex->match(input, &regex_groups)) << printable(input);
      if (compared_match) {
        EXPECT_EQ(compared_groups, regex_groups) << printable(input);
      }
      EXPECT_EQ(compared->match(input, nullptr), compared_match) << printable(input);
    }
  }
}

bool same_result(const std::optional<UrlPatternResult>& a,
                 const std::optional<UrlPatternResult>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  for (size_t i = 0; i < kComponentCount; ++i) {
    if (a->components[i].input != b->components[i].input ||
        a->components[i].groups != b->components[i].groups) {
      return false;
    }
  }
  return true;
}

// Whole patterns, so the texts a parsed URL gives each component (default port, serialised
// path, absent query and fragment) are checked too.
TEST(UrlPatternComparison, WholePatternsAgreeWithTheRegularExpression) {
  constexpr std::string_view kOriginPatterns[] = {
      "https://*.tovarel.com/*", "https://tovarel.com/*", "https://*.velmora.app/*",
      "https://velmora.app/*",   "https://*.tovarel.com", "http://*:8080/*",
  };
  constexpr std::string_view kPatterns[] = {
      "https://*.tovarel.com/docs/*.html?*#*",
      "https://tovarel.com/a/*?q=*",
      "https://tovarel.com/*#top",
      "*://tovarel.com:*/*",
      "data\\:*",
  };
  constexpr std::string_view kUrls[] = {
      "https://app.tovarel.com/some/path?x=1",
      "https://app.tovarel.com",
      "https://tovarel.com/",
      "https://tovarel.com:443/",
      "https://tovarel.com:8443/",
      "https://user:secret@tovarel.com/a?b#c",
      "https://tovarel.com/a/b?q=1#top",
      "https://tovarel.com/a/b?",
      "https://tovarel.com/a/b#",
      "https://a.b.tovarel.com/docs/x/y.html?z#w",
      "https://eu.velmora.app/",
      "https://velmora.app/x#frag",
      "https://evil-tovarel.com/",
      "https://tovarel.com.evil.example/",
      "http://tovarel.com:8080/",
      "http://tovarel.com/",
      "wss://tovarel.com/",
      "data:text/plain,hi",
      "https://tovarel.com/%E2%80%A8/../caf%C3%A9",
  };
  std::vector<std::string_view> all(std::begin(kOriginPatterns), std::end(kOriginPatterns));
  all.insert(all.end(), std::begin(kPatterns), std::end(kPatterns));
  for (std::string_view text : all) {
    SCOPED_TRACE(text);
    const bool origin = std::find(std::begin(kOriginPatterns), std::end(kOriginPatterns), text) !=
                        std::end(kOriginPatterns);
    const auto compile = [&] {
      return origin ? compile_origin_pattern(text) : UrlPattern::compile(text);
    };
    auto compared = compile();
    ASSERT_TRUE(compared) << compared.error();
    auto regex = [&] {
      ScopedRegexOnly regex_only;
      return compile();
    }();
    ASSERT_TRUE(regex) << regex.error();
    for (std::string_view input : kUrls) {
      auto parsed = parse(input);
      ASSERT_TRUE(parsed) << input;
      const bool expected = regex->test(*parsed);
      EXPECT_EQ(compared->test(*parsed), expected) << input;
      EXPECT_EQ(compared->test(input), expected) << input;
      EXPECT_TRUE(same_result(compared->exec(input), regex->exec(input))) << input;
    }
  }
}

}  // namespace
}  // namespace url::pattern
