/*
 * Tests of build_grant_block, remote_origin_patterns and match_grants. A fixture builds a fresh
 * block for each test and matches a window label, with an empty webview label, against a page
 * origin. The returned pointers are turned into list indexes so that expectations read as
 * positions. The cases cover the block's shape, window globs for local pages, remote matching by
 * scheme, host and port, the separation of local, remote and opaque kinds, duplicated grants, and
 * webview patterns granting on their own.
 */
#include "context/grants.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "context/settings.h"

namespace context {
namespace {

// Index of each matched grant in the list, for readable expectations.
std::vector<size_t> positions(std::span<const CommandGrant> grants,
                              const std::vector<const CommandGrant*>& matched) {
  std::vector<size_t> out;
  for (const CommandGrant* grant : matched)
    out.push_back(static_cast<size_t>(grant - grants.data()));
  return out;
}

class GrantBlock : public testing::Test {
 protected:
  void SetUp() override {
    auto built = build_grant_block();
    // The assertion ends the test before any case can index an empty block after a failed build.
    ASSERT_TRUE(built.ok()) << built.error();
    block = std::move(built).value();
  }
  std::vector<size_t> match(std::string_view window, const PageOrigin& origin) const {
    // The webview label is always empty here, and the block's webview lists are empty (see the
    // first test), so only the window globs can grant.
    return positions(block, match_grants(block, window, "", origin));
  }
  std::vector<CommandGrant> block;
};

TEST_F(GrantBlock, HoldsLocalThenTheFourOriginsEachForMainAndSecondaryWindows) {
  ASSERT_EQ(block.size(), 5u);
  EXPECT_TRUE(std::holds_alternative<LocalOrigin>(block[0].origin));
  const std::string maker(velmora::kMakerDomain), product(velmora::kProductDomain);
  // The block's order is wildcard maker subdomains, bare maker domain, wildcard product
  // subdomains, bare product domain, at indexes 1 to 4 behind the local grant.
  const std::string expected[] = {"https://*." + maker + "/*", "https://" + maker + "/*",
                                  "https://*." + product + "/*", "https://" + product + "/*"};
  for (size_t i = 0; i < 4; ++i) {
    const auto* remote = std::get_if<RemoteOrigin>(&block[i + 1].origin);
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->pattern_text, expected[i]);
    // remote_origin_patterns must list the same texts in the same order as the block.
    EXPECT_EQ(remote_origin_patterns()[i], expected[i]);
  }
  for (const CommandGrant& grant : block) {
    ASSERT_EQ(grant.window_patterns.size(), 2u);
    EXPECT_EQ(grant.window_patterns[0].text(), "main");
    // "w*" admits secondary labels such as "w" and "w1718000000000", while "main" admits only that
    // exact label.
    EXPECT_EQ(grant.window_patterns[1].text(), "w*");
    EXPECT_TRUE(grant.webview_patterns.empty());
    EXPECT_FALSE(grant.scope_id.has_value());
  }
}

TEST_F(GrantBlock, WindowLabelDecidesForLocalPages) {
  // "Main" and "W…" are refused, so matching is case-sensitive. "main2" and " main" show that the
  // whole label must match. "" fails because "w*" still needs the leading w.
  const struct {
    std::string_view window;
    bool allowed;
  } cases[] = {
      {"main", true},   {"w", true},     {"w1718000000000", true},  {"about", false},
      {"main2", false}, {"Main", false}, {"W1718000000000", false}, {"", false},
      {" main", false},
  };
  for (const auto& c : cases) {
    // A local page can only ever reach index 0, the local grant, whatever its address.
    EXPECT_EQ(match(c.window, PageOrigin::local("velmora://localhost/about.html")),
              c.allowed ? std::vector<size_t>{0} : std::vector<size_t>{})
        << c.window;
  }
}

TEST_F(GrantBlock, RemotePagesMatchBySchemeHostAndPortOnly) {
  const std::string maker(velmora::kMakerDomain), product(velmora::kProductDomain);
  // Host case, user info, path, query and fragment are ignored, and port 443 counts as no port.
  // Port 8443, http and wss are refused. A "*." pattern matches any depth of subdomain but not the
  // bare domain, and it needs a dot boundary, so "evil"+maker fails; a domain with a suffix after
  // it fails as well.
  const struct {
    std::string url;
    std::vector<size_t> grants;
  } cases[] = {
      {"https://app." + maker + "/", {1}},
      {"https://app." + maker + "/some/path?q=1#frag", {1}},
      {"https://deep.sub.app." + maker + "/", {1}},
      {"https://user:pw@app." + maker + "/", {1}},
      {"https://APP." + maker + "/", {1}},
      {"https://app." + maker + ":443/", {1}},
      {"https://app." + maker + ":8443/", {}},
      {"http://app." + maker + "/", {}},
      {"wss://app." + maker + "/", {}},
      {"https://" + maker + "/", {2}},
      {"https://" + maker + ":443/x", {2}},
      {"https://evil" + maker + "/", {}},
      {"https://" + maker + ".evil.example/", {}},
      {"https://app." + maker + ".evil.example/", {}},
      {"https://www." + product + "/", {3}},
      {"https://" + product + "/", {4}},
      {"https://not" + product + "/", {}},
      {"https://example.com/", {}},
      {"not a url", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(match("main", PageOrigin::remote(c.url)), c.grants) << c.url;
    EXPECT_EQ(match("w42", PageOrigin::remote(c.url)), c.grants) << c.url;
    // "about" matches no window glob, so even an allowed origin is refused: the window and the
    // origin must both match.
    EXPECT_TRUE(match("about", PageOrigin::remote(c.url)).empty()) << c.url;
  }
}

TEST_F(GrantBlock, LocalAndRemoteNeverCross) {
  // A local page whose address happens to be on the maker's domain is still only local.
  const std::string address = "https://app." + std::string(velmora::kMakerDomain) + "/";
  // The same text matches only the local grant as a local page and only grant 1 as a remote one.
  EXPECT_EQ(match("main", PageOrigin::local(address)), std::vector<size_t>{0});
  EXPECT_EQ(match("main", PageOrigin::remote(address)), std::vector<size_t>{1});
  EXPECT_TRUE(match("main", PageOrigin::remote("velmora://localhost/about.html")).empty());
}

TEST_F(GrantBlock, AnOpaqueOriginMatchesNoGrant) {
  EXPECT_TRUE(match("main", PageOrigin::opaque()).empty());
  // The kind decides, not the text it carries.
  const PageOrigin disguised{PageOrigin::Kind::Opaque,
                             "https://app." + std::string(velmora::kMakerDomain) + "/"};
  // The kind is Opaque while the text is that of an allowed remote origin, and neither window
  // label gets a grant.
  EXPECT_TRUE(match("main", disguised).empty());
  EXPECT_TRUE(match("w1", disguised).empty());
}

TEST_F(GrantBlock, DuplicatedGrantsAreAllReturnedInListOrder) {
  std::vector<CommandGrant> twice = block;
  twice.insert(twice.end(), block.begin(), block.end());
  const auto local = match_grants(twice, "main", "", PageOrigin::local());
  // Both copies of the local grant are returned, 0 then 5, not just the first.
  EXPECT_EQ(positions(twice, local), (std::vector<size_t>{0, 5}));
  const auto remote = match_grants(twice, "w1", "", PageOrigin::remote("https://velmora.app/"));
  // The bare product domain matches grant 4 and its copy at 9.
  EXPECT_EQ(positions(twice, remote), (std::vector<size_t>{4, 9}));
}

TEST(MatchGrants, WebviewPatternsAlsoGrantAndNoPatternsGrantNothing) {
  auto main_glob = Glob::compile("main");
  auto panel_glob = Glob::compile("panel-*");
  ASSERT_TRUE(main_glob.ok() && panel_glob.ok());
  // There are three grants: one with no patterns, one with a webview glob only, and one with both
  // kinds of glob.
  const std::vector<CommandGrant> grants = {
      {LocalOrigin{}, {}, {}, std::nullopt},
      {LocalOrigin{}, {}, {*panel_glob}, std::nullopt},
      {LocalOrigin{}, {*main_glob}, {*panel_glob}, std::nullopt},
  };
  const struct {
    std::string_view window, webview;
    std::vector<size_t> expected;
  } cases[] = {
      {"main", "main", {2}},
      {"about", "panel-1", {1, 2}},
      {"main", "panel-1", {1, 2}},
      {"about", "about", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(positions(grants, match_grants(grants, c.window, c.webview, PageOrigin::local())),
              c.expected)
        << c.window << " / " << c.webview;
  }
}

}  // namespace
}  // namespace context
