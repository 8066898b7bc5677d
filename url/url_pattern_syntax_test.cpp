// Pattern syntax without URL canonicalisation: tokens, parts, generated pattern strings, the
// JavaScript-to-ICU regex rewrite and component matching.
#include <gtest/gtest.h>

#include "url/url_pattern_internal.h"

namespace url::pattern {
namespace {

base::Result<std::string> identity(std::string_view s) {
  return std::string(s);
}

std::string describe(const std::vector<Token>& tokens) {
  static constexpr std::string_view kNames[] = {"open", "close", "regexp", "name", "char",
                                                "esc",  "mod",   "star",   "end",  "invalid"};
  std::string out;
  for (const Token& t : tokens) {
    if (!out.empty()) out += ' ';
    out += std::string(kNames[static_cast<int>(t.type)]) + "(" + t.value + ")@" +
           std::to_string(t.index);
  }
  return out;
}

TEST(UrlPatternTokenizer, Tokens) {
  struct Case {
    std::string_view input;
    std::string_view expected;
  };
  const Case cases[] = {
      {"/:id", "char(/)@0 name(id)@1 end()@4"},
      {"*?+", "star(*)@0 mod(?)@1 mod(+)@2 end()@3"},
      {"{a}", "open({)@0 char(a)@1 close(})@2 end()@3"},
      {"\\:x", "esc(:)@0 char(x)@2 end()@3"},
      {"(a(?:b))c", "regexp(a(?:b))@0 char(c)@8 end()@9"},
      {"(\\))", "regexp(\\))@0 end()@4"},
      // Names stop at the first code point that cannot continue an identifier; bytes are
      // offsets into the UTF-8 text.
      {":caf\xC3\xA9-x", "name(caf\xC3\xA9)@0 char(-)@6 char(x)@7 end()@8"},
      {":$a_1\xE2\x80\x8D", "name($a_1\xE2\x80\x8D)@0 end()@8"},
  };
  for (const Case& c : cases) {
    auto tokens = tokenize(c.input, TokenizePolicy::Strict);
    ASSERT_TRUE(tokens) << c.input << ": " << tokens.error();
    EXPECT_EQ(describe(*tokens), c.expected) << c.input;
  }
}

TEST(UrlPatternTokenizer, StrictRejectsAndLenientKeepsInvalidText) {
  struct Case {
    std::string_view input;
    std::string_view lenient;
  };
  const Case cases[] = {
      {"a\\", "char(a)@0 invalid(\\)@1 end()@2"},
      {":", "invalid(:)@0 end()@1"},
      {":1", "invalid(:)@0 char(1)@1 end()@2"},
      {"()", "invalid(()@0 char())@1 end()@2"},
      {"(?:a)", "invalid(()@0 mod(?)@1 name(a)@2 char())@4 end()@5"},
      {"(a(b))", "invalid(()@0 char(a)@1 regexp(b)@2 char())@5 end()@6"},
      {"(a", "invalid(()@0 char(a)@1 end()@2"},
      {"(\xC3\xA9)", "invalid(()@0 char(\xC3\xA9)@1 char())@3 end()@4"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(tokenize(c.input, TokenizePolicy::Strict)) << c.input;
    auto tokens = tokenize(c.input, TokenizePolicy::Lenient);
    ASSERT_TRUE(tokens) << c.input;
    EXPECT_EQ(describe(*tokens), c.lenient) << c.input;
  }
}

// A pattern, its canonical pattern string and its regular expression, for path-like options.
TEST(UrlPatternParser, PatternStringAndRegex) {
  struct Case {
    std::string_view input;
    std::string_view pattern;
    std::string_view regex;
  };
  const Case cases[] = {
      {"/foo/bar", "/foo/bar", "^\\/foo\\/bar$"},
      {"/foo/:bar", "/foo/:bar", "^\\/foo(?:\\/([^\\/]+?))$"},
      {"/foo/([^\\/]+?)", "/foo/([^\\/]+?)", "^\\/foo(?:\\/([^\\/]+?))$"},
      {"/foo/(.*)", "/foo/*", "^\\/foo(?:\\/(.*))$"},
      {"/foo/:bar*", "/foo/:bar*", "^\\/foo(?:\\/((?:[^\\/]+?)(?:\\/(?:[^\\/]+?))*))?$"},
      {"/foo/:bar+", "/foo/:bar+", "^\\/foo(?:\\/((?:[^\\/]+?)(?:\\/(?:[^\\/]+?))*))$"},
      {"/foo{/bar}?", "/foo{/bar}?", "^\\/foo(?:\\/bar)?$"},
      {"*{}**?", "*(.*)?", "^(.*)(.*)?$"},
      {"{:foo}bar", "{:foo}bar", "^([^\\/]+?)bar$"},
      {":foo\\bar", "{:foo}bar", "^([^\\/]+?)bar$"},
      {"{(foo)bar}(.*)", "{(foo)bar}(.*)", "^(?:(foo)bar)(.*)$"},
      {"/:foo\\bar", "{/:foo}bar", "^(?:\\/([^\\/]+?))bar$"},
      {"{a:b}c", "{a:b}c", "^(?:a([^\\/]+?))c$"},
      {"(a|b)", "(a|b)", "^(a|b)$"},
  };
  Options options = pathname_options();
  for (const Case& c : cases) {
    auto parts = parse_pattern_string(c.input, options, identity);
    ASSERT_TRUE(parts) << c.input << ": " << parts.error();
    EXPECT_EQ(generate_pattern_string(*parts, options), c.pattern) << c.input;
    EXPECT_EQ(generate_regular_expression(*parts, options).regex, c.regex) << c.input;
  }
}

TEST(UrlPatternParser, Errors) {
  for (std::string_view input : {"/:id/:id", "{a", "a}", "/foo?", "(a(b))", "*\\", "{{a}}"}) {
    EXPECT_FALSE(parse_pattern_string(input, pathname_options(), identity)) << input;
  }
}

TEST(UrlPatternParser, EncodingFailureFailsTheParse) {
  auto refuse_x = [](std::string_view s) -> base::Result<std::string> {
    if (s.find('x') != std::string_view::npos) return base::fail("no x");
    return std::string(s);
  };
  EXPECT_TRUE(parse_pattern_string("/a/:id", pathname_options(), refuse_x));
  for (std::string_view input : {"/x", "{x:id}", "{:id x}", "x*"}) {
    EXPECT_FALSE(parse_pattern_string(input, pathname_options(), refuse_x)) << input;
  }
}

TEST(UrlPatternRegex, TranslationToIcu) {
  struct Case {
    std::string_view js;
    std::optional<std::string_view> icu;  // nullopt: JavaScript rejects it
  };
  const Case cases[] = {
      {"^(a.b)$", "^(a[^\\n\\r\\x{2028}\\x{2029}]b)\\z"},
      {"\\d\\w", "[0-9][a-zA-Z0-9_]"},
      {"[\\d&&[0-1]]", "[[0-9]&&[0-1]]"},
      {"[a:b]", "[a\\:b]"},
      {"[\\b]\\0", "[\\x{8}]\\x{0}"},
      {"\\u{1F600}", "\\x{1F600}"},
      {"(?<x>a)\\k<x>", "(?<x>a)\\k<x>"},
      {"\\/\\.", "\\/\\."},
      {"\\m", std::nullopt},
      {"\\H", std::nullopt},
      {"(?R)", std::nullopt},
      {"(?>a)", std::nullopt},
      {"a++", std::nullopt},
      {"[a", std::nullopt},
      {"\\", std::nullopt},
      {"[\\q{ab}]", std::nullopt},
  };
  for (const Case& c : cases) {
    auto icu = translate_to_icu(c.js);
    if (!c.icu) {
      EXPECT_FALSE(icu) << c.js << " -> " << (icu ? *icu : "");
      continue;
    }
    ASSERT_TRUE(icu) << c.js << ": " << icu.error();
    EXPECT_EQ(*icu, *c.icu) << c.js;
  }
}

// Matching by comparison (wildcard, fixed text) and by regex must agree on the same inputs.
TEST(UrlPatternComponent, Matching) {
  struct Case {
    std::string_view pattern;
    bool ignore_case;
    std::string_view input;
    bool matches;
    std::vector<std::optional<std::string>> groups;
  };
  const Case cases[] = {
      {"*", false, "anything/at/all", true, {"anything/at/all"}},
      {"*", false, "", true, {""}},
      {"*", false, "a\nb", false, {}},
      {"/fixed", false, "/fixed", true, {}},
      {"/fixed", false, "/Fixed", false, {}},
      {"/fixed", true, "/FIXED", true, {}},
      {"", false, "", true, {}},
      {"", false, "x", false, {}},
      {"/(fixed)", true, "/FIXED", true, {"FIXED"}},
      {"/:a/:b?", false, "/x", true, {"x", std::nullopt}},
      {"/:a/:b?", false, "/x/y", true, {"x", "y"}},
      {"/:a+", false, "/x/y/z", true, {"x/y/z"}},
      {"/:a+", false, "/", false, {}},
      {"/caf\xC3\xA9/:n", false, "/caf\xC3\xA9/\xE2\x98\x83", true, {"\xE2\x98\x83"}},
      // Groups are cut from the input's bytes after a pair of UTF-16 units and ill-formed bytes.
      {"/:a/:b",
       false,
       "/\xF0\x9D\x84\x9E/x\xFFy\xE2\x98",
       true,
       {"\xF0\x9D\x84\x9E", "x\xFFy\xE2\x98"}},
      {"/([[a-z]--a])", false, "/z", true, {"z"}},
      {"/([[a-z]--a])", false, "/a", false, {}},
      {"/(\\d+)", false, "/\xD9\xA3", false, {}},  // Arabic-Indic digit is not \d
      {"/(.*)", false, "/a\xE2\x80\xA8", false, {}},
  };
  for (const Case& c : cases) {
    Options options = pathname_options();
    options.ignore_case = c.ignore_case;
    auto component = CompiledComponent::compile(c.pattern, identity, options);
    ASSERT_TRUE(component) << c.pattern << ": " << component.error();
    std::vector<std::optional<std::string>> groups;
    EXPECT_EQ(component->match(c.input, &groups), c.matches) << c.pattern << " ~ " << c.input;
    if (c.matches) {
      EXPECT_EQ(groups, c.groups) << c.pattern << " ~ " << c.input;
    }
  }
}

TEST(UrlPatternComponent, RegexRejectedByJavaScriptIsACompileError) {
  for (std::string_view input : {"/(\\m)", "(\\H)", "((?R))", "/([a)", "/(a{)"}) {
    EXPECT_FALSE(CompiledComponent::compile(input, identity, pathname_options())) << input;
  }
}

}  // namespace
}  // namespace url::pattern
