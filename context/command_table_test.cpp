#include "context/command_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "context/settings.h"

namespace context {
namespace {

class Table : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto block = GrantBlockTemplate::compile();
    ASSERT_TRUE(block.ok()) << block.error();
    auto built = build_command_table(build_permission_catalogue(), *block);
    ASSERT_TRUE(built.ok()) << built.error();
    table_ = new CommandPermissionTable(std::move(built).value());
  }
  static void TearDownTestSuite() {
    delete table_;
    table_ = nullptr;
  }
  static const CommandPermissionTable& table() { return *table_; }
  static size_t grants_for(std::string_view key, std::string_view window,
                           const PageOrigin& origin) {
    return table().lookup(key, window, "", origin).size();
  }
  static inline CommandPermissionTable* table_ = nullptr;
};

const PageOrigin kLocal = PageOrigin::local("velmora://localhost/index.html");
const PageOrigin kWorkspace =
    PageOrigin::remote("https://app." + std::string(velmora::kMakerDomain) + "/");

TEST_F(Table, KeysCountsAndOrder) {
  EXPECT_EQ(table().allowed.size(), 95u);
  EXPECT_TRUE(table().denied.empty());
  EXPECT_TRUE(table().scopes.empty());
  EXPECT_FALSE(table().gates_app_commands);
  EXPECT_EQ(table().allowed.begin()->first, "plugin:app|bundle_type");
  EXPECT_EQ(table().allowed.rbegin()->first, "plugin:window|title");

  size_t one = 0, two = 0, grants = 0, local = 0;
  std::map<std::string, size_t> per_namespace;
  for (const auto& [key, list] : table().allowed) {
    ASSERT_TRUE(key.starts_with("plugin:")) << key;
    ASSERT_TRUE(list.size() == 5 || list.size() == 10) << key;
    (list.size() == 5 ? one : two)++;
    grants += list.size();
    for (const CommandGrant& grant : list)
      local += std::holds_alternative<LocalOrigin>(grant.origin);
    ++per_namespace[key.substr(7, key.find('|') - 7)];
    if (list.size() == 10) {
      EXPECT_TRUE(key.starts_with("plugin:window|")) << key;
    }
  }
  EXPECT_EQ(one, 69u);
  EXPECT_EQ(two, 26u);
  EXPECT_EQ(grants, 605u);
  EXPECT_EQ(local, 121u);
  EXPECT_EQ(per_namespace, (std::map<std::string, size_t>{{"app", 7},
                                                          {"event", 4},
                                                          {"image", 5},
                                                          {"menu", 22},
                                                          {"path", 8},
                                                          {"resources", 1},
                                                          {"shell", 1},
                                                          {"tray", 11},
                                                          {"webview", 5},
                                                          {"window", 31}}));
}

TEST_F(Table, TwoBlockKeysRepeatTheWholeBlock) {
  const auto& list = table().allowed.at("plugin:window|is_visible");
  ASSERT_EQ(list.size(), 10u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(list[i].origin.index(), list[i + 5].origin.index());
    if (const auto* remote = std::get_if<RemoteOrigin>(&list[i].origin)) {
      EXPECT_EQ(remote->pattern_text, std::get<RemoteOrigin>(list[i + 5].origin).pattern_text);
    }
  }
}

TEST_F(Table, LookupOfCalls) {
  const PageOrigin product_sub =
      PageOrigin::remote("https://www." + std::string(velmora::kProductDomain) + "/x");
  const std::string maker(velmora::kMakerDomain);
  const struct {
    std::string_view key;
    std::string_view window;
    PageOrigin origin;
    size_t grants;
  } cases[] = {
      {"plugin:window|title", "main", kLocal, 2},
      {"plugin:window|title", "about", kLocal, 0},
      {"plugin:shell|open", "main", kWorkspace, 1},
      {"plugin:shell|open", "w1718000000000", kWorkspace, 1},
      {"plugin:shell|open", "main", PageOrigin::remote("http://app." + maker + "/"), 0},
      {"plugin:shell|open", "main", PageOrigin::remote("https://app." + maker + ":444/"), 0},
      {"plugin:shell|open", "about", kLocal, 0},
      {"plugin:window|is_visible", "main", kLocal, 2},
      {"plugin:window|is_visible", "main", product_sub, 2},
      {"plugin:window|close", "main", kLocal, 1},
      {"plugin:window|close", "main", product_sub, 1},
      {"plugin:app|platform_version", "main", kLocal, 1},
      // catalogue commands the capability does not reach
      {"plugin:window|set_size", "main", kLocal, 0},
      {"plugin:shell|execute", "main", kWorkspace, 0},
      // keys match exactly
      {"plugin:Window|title", "main", kLocal, 0},
      {"plugin:window|Title", "main", kLocal, 0},
      {"window|title", "main", kLocal, 0},
      {"plugin:core:window|title", "main", kLocal, 0},
      {"plugin:window|title ", "main", kLocal, 0},
      {"store_token", "main", kLocal, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(grants_for(c.key, c.window, c.origin), c.grants)
        << c.key << " from " << c.window << " at " << c.origin.url;
  }
}

TEST_F(Table, DeniedKeysAreRefusedWhateverTheyAllow) {
  CommandPermissionTable copy = table();
  copy.denied.emplace("plugin:shell|open", std::vector<CommandGrant>{});
  EXPECT_TRUE(copy.lookup("plugin:shell|open", "main", "", kLocal).empty());
  EXPECT_FALSE(copy.lookup("plugin:window|title", "main", "", kLocal).empty());
}

TEST(CommandKey, DropsOnlyALeadingCoreNamespace) {
  EXPECT_EQ(command_key("core:window", "set_title"), "plugin:window|set_title");
  EXPECT_EQ(command_key("shell", "open"), "plugin:shell|open");
  EXPECT_EQ(command_key("core", "x"), "plugin:core|x");
  EXPECT_EQ(command_key("my:core:thing", "x"), "plugin:my:core:thing|x");
}

}  // namespace
}  // namespace context
