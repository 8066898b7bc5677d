/*
 * Tests choose_start_url with a reader backed by a map from key to stored value. Each case sets
 * the token and the base, either of which may be a read failure, and the reader records which keys
 * were read. The grants come from the real grant block, so the cases check against the real
 * workspace origins.
 */
#include "shell/start_url.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "context/settings.h"

namespace shell {
namespace {

// A stored value, none, or a keychain read failure.
struct Stored {
  // Absent reads as an empty optional, Text as its text, and Error as a failed read.
  enum Kind { Absent, Text, Error } kind = Absent;
  std::string text;
};
Stored none() {
  return {};
}
Stored text(std::string t) {
  return {Stored::Text, std::move(t)};
}
Stored read_error() {
  return {Stored::Error, {}};
}

class StartUrlTest : public ::testing::Test {
 protected:
  std::string choose(Stored token, Stored base) {
    values_ = {{"auth_token", std::move(token)}, {"base_url", std::move(base)}};
    reads_.clear();
    return choose_start_url(
        [this](std::string_view key) -> base::Result<std::optional<std::string>> {
          reads_.emplace_back(key);
          // at throws for any key other than the two that were set, so a read of an unexpected key
          // fails the test.
          const Stored& v = values_.at(std::string(key));
          if (v.kind == Stored::Error) return base::fail("locked");
          if (v.kind == Stored::Absent) return std::optional<std::string>();
          return std::optional<std::string>(v.text);
        },
        grants_);
  }

  const std::string default_url_{velmora::kDefaultWorkspaceUrl};
  // value() assumes the grant block builds; every test here depends on it.
  std::vector<context::CommandGrant> grants_ = context::build_grant_block().value();
  std::map<std::string, Stored> values_;
  std::vector<std::string> reads_;
};

TEST_F(StartUrlTest, DecidesFromTokenAndBase) {
  struct Case {
    Stored token, base;
    std::string expected;
  };
  const std::string& d = default_url_;
  const Case cases[] = {
      {none(), none(), d},
      {none(), text("https://eu.tovarel.com"), d},
      {read_error(), text("https://eu.tovarel.com"), d},
      {read_error(), read_error(), d},
      {text("t0k"), text("https://eu.tovarel.com"),
       "https://eu.tovarel.com/desktop-auth?token=t0k"},
      {text("t0k"), none(), d + "/desktop-auth?token=t0k"},
      {text("t0k"), read_error(), d + "/desktop-auth?token=t0k"},
      {text(""), none(), d + "/desktop-auth?token="},
      // The base goes in as stored: a trailing slash is kept.
      {text("t"), text("https://velmora.app/"), "https://velmora.app//desktop-auth?token=t"},
      {text("t"), text("https://a.b.velmora.app"), "https://a.b.velmora.app/desktop-auth?token=t"},
      {text("t"), text("https://tovarel.com:443"), "https://tovarel.com:443/desktop-auth?token=t"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose(c.token, c.base), c.expected)
        << "token " << c.token.text << ", base " << c.base.text;
    // Both keys are read, in this order, even when the token is absent and the base goes unused.
    EXPECT_EQ(reads_, (std::vector<std::string>{"auth_token", "base_url"}));
  }
}

TEST_F(StartUrlTest, TokenReachesTheWorkspaceUnchanged) {
  // The token holds characters that would end or split a query if left raw, plus non-ASCII text.
  const std::string token = "a+b&c=d#e f/?%ü€";
  const std::string start = choose(text(token), none());
  const auto parsed = url::parse(start);
  ASSERT_TRUE(parsed.ok()) << start;
  EXPECT_EQ(parsed->query, "token=a%2Bb%26c%3Dd%23e%20f%2F%3F%25%C3%BC%E2%82%AC");
  // The '#' is encoded as %23, so nothing after it can become a fragment.
  EXPECT_FALSE(parsed->fragment.has_value());
  // substr(6) skips "token=", and decoding must give back the token byte for byte.
  EXPECT_EQ(url::percent_decode(parsed->query->substr(6)), token);
}

TEST_F(StartUrlTest, TokenGoesOnlyToWorkspaceOrigins) {
  // Each of these bases must fall back to the default: the wrong scheme, lookalike hosts, a
  // non-default port, a host behind userinfo, no scheme, an empty string, and a script address.
  const std::string outside[] = {
      "http://app.tovarel.com",  // not https
      "https://evil.example",    // foreign host
      "https://tovarel.com.evil.example",
      "https://eviltovarel.com",       // ends in the letters, no dot before them
      "https://app.tovarel.com:8443",  // explicit non-default port
      "https://app.tovarel.com@evil.example",
      "app.tovarel.com",  // no scheme
      "",                 // empty
      "javascript:alert(1)//app.tovarel.com",
  };
  for (const auto& base : outside) {
    EXPECT_EQ(choose(text("t"), text(base)), default_url_ + "/desktop-auth?token=t")
        << "base " << base;
  }
}

}  // namespace
}  // namespace shell
