// UrlPattern through its public API, with real URL parsing: origin grants, canonical
// component strings, group values and compile errors.
#include "url/url_pattern.h"

#include <gtest/gtest.h>

namespace url {
namespace {

constexpr std::string_view kOriginPatterns[] = {
    "https://*.tovarel.com/*",
    "https://tovarel.com/*",
    "https://*.velmora.app/*",
    "https://velmora.app/*",
};

TEST(OriginPattern, GrantsMatchOnlyTheirOrigins) {
  struct Case {
    std::string_view url;
    // Expected result against each of kOriginPatterns.
    std::array<bool, 4> matches;
  };
  const Case cases[] = {
      {"https://app.tovarel.com/some/path?x=1", {true, false, false, false}},
      {"https://a.b.c.tovarel.com/", {true, false, false, false}},
      {"https://tovarel.com/", {false, true, false, false}},
      {"https://tovarel.com", {false, true, false, false}},
      {"https://velmora.app/x#frag", {false, false, false, true}},
      {"https://eu.velmora.app/", {false, false, true, false}},
      {"http://tovarel.com/", {false, false, false, false}},
      {"http://app.tovarel.com/", {false, false, false, false}},
      {"wss://tovarel.com/", {false, false, false, false}},
      {"https://evil-tovarel.com/", {false, false, false, false}},
      {"https://tovarel.com.evil.example/", {false, false, false, false}},
      {"https://APP.Tovarel.COM/", {true, false, false, false}},
      {"https://tovarel.com:443/", {false, true, false, false}},
      {"https://tovarel.com:8443/", {false, false, false, false}},
      {"https://app.tovarel.com:8443/", {false, false, false, false}},
      {"https://user:secret@tovarel.com/a?b#c", {false, true, false, false}},
      {"https://tovarel.com/%2e%2e/../x?q=*&r=(", {false, true, false, false}},
      {"not a url", {false, false, false, false}},
      {"", {false, false, false, false}},
  };
  std::vector<UrlPattern> patterns;
  for (std::string_view text : kOriginPatterns) {
    auto compiled = compile_origin_pattern(text);
    ASSERT_TRUE(compiled) << text << ": " << compiled.error();
    patterns.push_back(*compiled);
  }
  for (const Case& c : cases) {
    for (size_t i = 0; i < patterns.size(); ++i) {
      EXPECT_EQ(patterns[i].test(c.url), c.matches[i]) << kOriginPatterns[i] << " ~ " << c.url;
      auto parsed = parse(c.url);
      if (parsed) {
        EXPECT_EQ(patterns[i].test(*parsed), c.matches[i]) << c.url;
      }
    }
  }
}

TEST(OriginPattern, Adjustments) {
  struct Case {
    std::string_view text;
    std::array<std::string_view, kComponentCount> components;
  };
  const Case cases[] = {
      {"https://tovarel.com", {"https", "*", "*", "tovarel.com", "", "*", "*", "*"}},
      {"https://tovarel.com/", {"https", "*", "*", "tovarel.com", "", "*", "*", "*"}},
      {"https://tovarel.com/?#", {"https", "*", "*", "tovarel.com", "", "*", "*", "*"}},
      {"https://tovarel.com/app?v=1#top",
       {"https", "*", "*", "tovarel.com", "", "/app", "v=1", "top"}},
      {"https://tovarel.com:8443/*", {"https", "*", "*", "tovarel.com", "8443", "/*", "*", "*"}},
      {"https://tovarel.com:443/*", {"https", "*", "*", "tovarel.com", "", "/*", "*", "*"}},
  };
  for (const Case& c : cases) {
    auto p = compile_origin_pattern(c.text);
    ASSERT_TRUE(p) << c.text << ": " << p.error();
    for (size_t i = 0; i < kComponentCount; ++i) {
      EXPECT_EQ(p->component(static_cast<Component>(i)), c.components[i]) << c.text << " #" << i;
    }
  }
  for (std::string_view bad : {"", "/relative/*", "https://bad host/*", "https://x/:a/:a"}) {
    EXPECT_FALSE(compile_origin_pattern(bad)) << bad;
  }
}

TEST(UrlPattern, GroupsAndCanonicalComponents) {
  auto p = UrlPattern::compile("https://{:sub.}?example.com/:kind/:id(\\d+)?");
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->component(Component::Hostname), "{:sub.}?example.com");
  EXPECT_EQ(p->component(Component::Pathname), "/:kind/:id(\\d+)?");
  EXPECT_TRUE(p->has_regexp_groups());

  auto r = p->exec("https://EU.example.com/doc");
  ASSERT_TRUE(r);
  const auto& host = r->components[static_cast<size_t>(Component::Hostname)];
  EXPECT_EQ(host.input, "eu.example.com");
  EXPECT_EQ(host.groups.at("sub"), "eu");
  const auto& path = r->components[static_cast<size_t>(Component::Pathname)];
  EXPECT_EQ(path.groups.at("kind"), "doc");
  EXPECT_EQ(path.groups.at("id"), std::nullopt);  // optional group that took no part

  auto bare = p->exec("https://example.com/doc/42");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->components[static_cast<size_t>(Component::Hostname)].groups.at("sub"),
            std::nullopt);
  EXPECT_EQ(bare->components[static_cast<size_t>(Component::Pathname)].groups.at("id"), "42");
  EXPECT_FALSE(p->test("https://example.com/doc/x"));
}

TEST(UrlPattern, CopiesShareOneCompiledPattern) {
  auto p = UrlPattern::compile("https://example.com/:id");
  ASSERT_TRUE(p);
  UrlPattern copy = *p;
  const std::string* original_text = &p->component(Component::Pathname);
  EXPECT_EQ(&copy.component(Component::Pathname), original_text);
  EXPECT_TRUE(copy.test("https://example.com/7"));
}

TEST(UrlPattern, IgnoreCaseCoversPathSearchAndHash) {
  auto p = UrlPattern::compile("https://example.com/Foo?Bar#Baz", {}, {.ignore_case = true});
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->test("https://example.com/fOO?bAR#bAZ"));
  auto exact = UrlPattern::compile("https://example.com/Foo?Bar#Baz");
  ASSERT_TRUE(exact);
  EXPECT_FALSE(exact->test("https://example.com/fOO?bAR#bAZ"));
  EXPECT_TRUE(exact->test("https://example.com/Foo?Bar#Baz"));
}

TEST(UrlPattern, InitRecords) {
  UrlPatternInit init;
  init.pathname = "/books/:id";
  init.base_url = "https://example.com/shelf/";
  auto p = UrlPattern::compile(init);
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->component(Component::Protocol), "https");
  EXPECT_EQ(p->component(Component::Search), "*");

  UrlPatternInit input;
  input.pathname = "/books/12";
  input.base_url = "https://example.com";
  EXPECT_TRUE(p->exec(input));
  input.base_url = "not a url";
  EXPECT_FALSE(p->exec(input));  // a failure while matching is no match
}

// Each "*" of "****r" is a group "(.*)"; failing inputs make the engine backtrack through every
// way of splitting them, which must end in a definite answer rather than run on.
TEST(UrlPattern, AdjacentWildcardsGiveADefiniteAnswer) {
  auto p = UrlPattern::compile("https://****r");
  ASSERT_TRUE(p) << p.error();
  std::string long_host;
  while (long_host.size() < 199) long_host += "abcdefgh.";
  long_host.resize(199);
  const struct {
    std::string host;
    bool matches;
  } cases[] = {
      {"xn--nxasmq6b.velmora.app", false},
      {"xn--nxasmq6b.velmora.apr", true},
      {long_host + "p", false},
      {long_host + "r", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(p->test("https://" + c.host + "/"), c.matches) << c.host;
  }
}

TEST(UrlPattern, CompileErrors) {
  struct Case {
    std::string_view pattern;
    std::optional<std::string_view> base;
  };
  const Case cases[] = {
      {"/relative", std::nullopt},  // no protocol and no base
      {"https://a/(\\m)", std::nullopt},
      {"https://a/:x/:x", std::nullopt},
      {"https://bad host/", std::nullopt},
      {"https://a:99999/", std::nullopt},
      {"/x", "not a url"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(UrlPattern::compile(c.pattern, c.base)) << c.pattern;
  }
}

}  // namespace
}  // namespace url
