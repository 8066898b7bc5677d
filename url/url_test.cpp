#include "url/url.h"

#include <gtest/gtest.h>

#include <string>

namespace url {
namespace {

Url must_parse(std::string_view input, const Url* base = nullptr) {
  auto result = parse(input, base);
  EXPECT_TRUE(result.ok()) << input;
  return result.ok() ? *result : Url{};
}

TEST(UrlParseErrorTest, EachFailureCarriesItsText) {
  struct Case {
    std::string_view input;
    std::string_view text;
  };
  const Case cases[] = {
      {"", "relative URL without a base"},
      {"foo", "relative URL without a base"},
      {"//example.com/", "relative URL without a base"},
      {"https://", "empty host"},
      {"https://user@/", "empty host"},
      {"https://:80/", "empty host"},
      {"https://a:65536", "invalid port number"},
      {"https://a:8x/", "invalid port number"},
      {"https://1.2.3.256", "invalid IPv4 address"},
      {"https://0x100000000/", "invalid IPv4 address"},
      {"https://1.2.3.4.5/", "invalid IPv4 address"},
      {"https://[::1", "invalid IPv6 address"},
      {"https://[1::2::3]/", "invalid IPv6 address"},
      {"https://[::1.2.3]/", "invalid IPv6 address"},
      {"https://a b", "invalid domain character"},
      {"https://a<b", "invalid domain character"},
      {"https://a%25b/", "invalid domain character"},
      {"sc://a^b/", "invalid domain character"},
      {"https://a\xE2\x80\x8C"
       "b/",
       "invalid international domain name"},                     // a ZWNJ b
      {"https://%C2%AD/", "invalid international domain name"},  // maps to nothing
      {"https://%FF/", "invalid international domain name"},     // U+FFFD
  };
  for (const Case& c : cases) {
    auto result = parse(c.input);
    ASSERT_FALSE(result.ok()) << c.input << " parsed as " << result->href();
    EXPECT_EQ(describe(result.error()), c.text) << c.input;
  }
}

TEST(UrlParseErrorTest, InputOf4GiBOrMoreIsRefused) {
  EXPECT_TRUE(check_input_length(kMaxInputLength - 1).ok());
  auto refused = check_input_length(kMaxInputLength);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(describe(refused.error()), "URLs more than 4 GB are not supported");
}

// Ill-formed UTF-8 is read as U+FFFD, one per maximal ill-formed subsequence.
TEST(UrlInputTest, IllFormedUtf8BecomesReplacementCharacters) {
  struct Case {
    std::string_view input;
    std::string_view pathname;
  };
  const Case cases[] = {
      {"https://h/\xFF", "/%EF%BF%BD"},
      {"https://h/\xE2\x82", "/%EF%BF%BD"},
      {"https://h/\xE2\x82x", "/%EF%BF%BDx"},
      {"https://h/\xF0\x80", "/%EF%BF%BD%EF%BF%BD"},
      {"https://h/\xED\xA0\x80", "/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},  // a UTF-16 surrogate
      {"https://h/\xC3\xA9", "/%C3%A9"},
  };
  for (const Case& c : cases) EXPECT_EQ(must_parse(c.input).pathname(), c.pathname) << c.input;
}

TEST(UrlInputTest, TrimsControlsAndDropsTabsAndNewlines) {
  Url u = must_parse("\x01 https://ex\tam\nple.com/a\rb \x1F");
  EXPECT_EQ(u.href(), "https://example.com/ab");
}

TEST(UrlSerializerTest, ExcludeFragmentAndOpaqueOrigins) {
  Url u = must_parse("https://user:pass@example.com:8443/p?q#f");
  EXPECT_EQ(u.href(true), "https://user:pass@example.com:8443/p?q");
  EXPECT_EQ(u.origin(), "https://example.com:8443");
  EXPECT_TRUE(u.includes_credentials());
  EXPECT_EQ(must_parse("blob:https://example.com/uuid").origin(), "https://example.com");
  EXPECT_EQ(must_parse("blob:ftp://example.com/uuid").origin(), "null");
  EXPECT_EQ(must_parse("file:///etc/hosts").origin(), "null");
  EXPECT_EQ(must_parse("sc://host/").origin(), "null");
}

// basic_parse with a state override, as the URL setters and URL Pattern use it.
TEST(UrlStateOverrideTest, ChangesOnlyTheComponentItIsGiven) {
  struct Case {
    std::string_view start;
    std::string_view input;
    State state;
    bool ok;
    std::string_view href;  // after the call, when ok
  };
  const Case cases[] = {
      {"http://example.com:443/", "https:", State::SchemeStart, true, "https://example.com/"},
      {"http://example.com/", "foo:", State::SchemeStart, true, "http://example.com/"},
      {"foo://example.com/", "http:", State::SchemeStart, true, "foo://example.com/"},
      {"http://u@example.com/", "file:", State::SchemeStart, true, "http://u@example.com/"},
      {"file:///x", "http:", State::SchemeStart, true, "file:///x"},
      {"http://example.com/", "1http:", State::SchemeStart, false, ""},
      {"http://example.com/", "other.test", State::Hostname, true, "http://other.test/"},
      {"http://example.com/", "other.test:8080", State::Hostname, false, ""},
      {"http://example.com/", "other.test:8080", State::Host, true, "http://other.test:8080/"},
      {"http://example.com/", "a b", State::Hostname, false, ""},
      {"file:///x", "localhost", State::Hostname, true, "file:///x"},
      {"file:///x", "server", State::Host, true, "file://server/x"},
      {"http://example.com/", "8080stuff", State::Port, true, "http://example.com:8080/"},
      {"https://example.com:8080/", "443", State::Port, true, "https://example.com/"},
      {"http://example.com/", "65536", State::Port, false, ""},
      {"http://example.com/", "", State::Port, false, ""},
      {"http://example.com/", "x", State::Port, false, ""},
      {"http://example.com/a/b", "c d?e#f", State::Fragment, true,
       "http://example.com/a/b#c%20d?e#f"},
      {"http://example.com/", " x", State::Fragment, true, "http://example.com/#%20x"},
  };
  for (const Case& c : cases) {
    Url u = must_parse(c.start);
    const bool ok = basic_parse(c.input, nullptr, u, c.state);
    EXPECT_EQ(ok, c.ok) << c.start << " + " << c.input;
    if (ok && c.ok) {
      EXPECT_EQ(u.href(), c.href) << c.start << " + " << c.input;
    }
  }
}

TEST(UrlStateOverrideTest, PathQueryAndOpaquePathStartFromWhatTheCallerCleared) {
  Url u = must_parse("https://example.com/old?x#y");
  u.path.clear();
  ASSERT_TRUE(basic_parse("a/./b/../c d", nullptr, u, State::PathStart));
  EXPECT_EQ(u.pathname(), "/a/c%20d");

  u.query = "";
  ASSERT_TRUE(basic_parse("q='1'#2", nullptr, u, State::Query));
  EXPECT_EQ(u.search(), "?q=%271%27%232");  // '#' does not end the query here
  EXPECT_EQ(u.hash(), "#y");

  Url opaque;
  opaque.opaque_path = "";
  ASSERT_TRUE(basic_parse("text/plain,a b\x01", nullptr, opaque, State::OpaquePath));
  EXPECT_EQ(*opaque.opaque_path, "text/plain,a b%01");
}

TEST(UrlStateOverrideTest, WithoutOverrideStartsANewRecord) {
  Url u = must_parse("https://user@example.com/a?b#c");
  ASSERT_TRUE(basic_parse("  sc:x  ", nullptr, u, std::nullopt));
  EXPECT_EQ(u.href(), "sc:x");
  EXPECT_TRUE(u.username.empty());
}

}  // namespace
}  // namespace url
