/*
 * Checks the command table built from the real catalogue and grant block template: its key count
 * and order, the exact key list with block counts, the origin and window patterns of every grant,
 * lookup results for sample calls, a denial overriding an allowance, and command_key's prefix
 * rule. The table is built once per suite and shared; each test reads it through table(), and the
 * one that changes it works on a copy.
 */
#include "context/command_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "context/settings.h"

namespace context {
namespace {

class Table : public testing::Test {
 protected:
  // Compiles the template and builds the table once for every test of the suite.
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
    // Calls with an empty webview label and counts the grants that match.
    return table().lookup(key, window, "", origin).size();
  }
  static inline CommandPermissionTable* table_ = nullptr;
};

// A local page and a remote page on a subdomain of the maker's domain, reused across the lookup
// cases.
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

  // Every list is one block of 5 grants or two blocks of 10: 69 * 5 + 26 * 10 = 345 + 260 = 605
  // grants, and one grant in five is local, 605 / 5 = 121.
  size_t one = 0, two = 0, grants = 0, local = 0;
  std::map<std::string, size_t> per_namespace;
  for (const auto& [key, list] : table().allowed) {
    ASSERT_TRUE(key.starts_with("plugin:")) << key;
    ASSERT_TRUE(list.size() == 5 || list.size() == 10) << key;
    (list.size() == 5 ? one : two)++;
    grants += list.size();
    for (const CommandGrant& grant : list)
      local += std::holds_alternative<LocalOrigin>(grant.origin);
    // The namespace is the text between "plugin:", 7 characters, and the first '|'.
    ++per_namespace[key.substr(7, key.find('|') - 7)];
    // Only window commands carry two blocks.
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

// Every key of the table in byte order, and how many grant blocks it carries: a misspelt or
// missing command changes who may call it.
struct ExpectedKey {
  // Listed in byte order, the order GrantMap keeps, so the vectors compare element by element.
  const char* key;
  size_t blocks;
};
constexpr ExpectedKey kExpectedKeys[] = {
    {"plugin:app|bundle_type", 1},
    {"plugin:app|identifier", 1},
    {"plugin:app|name", 1},
    {"plugin:app|platform_version", 1},
    {"plugin:app|register_listener", 1},
    {"plugin:app|remove_listener", 1},
    {"plugin:app|version", 1},
    {"plugin:event|emit", 1},
    {"plugin:event|emit_to", 1},
    {"plugin:event|listen", 1},
    {"plugin:event|unlisten", 1},
    {"plugin:image|from_bytes", 1},
    {"plugin:image|from_path", 1},
    {"plugin:image|new", 1},
    {"plugin:image|rgba", 1},
    {"plugin:image|size", 1},
    {"plugin:menu|append", 1},
    {"plugin:menu|create_default", 1},
    {"plugin:menu|get", 1},
    {"plugin:menu|insert", 1},
    {"plugin:menu|is_checked", 1},
    {"plugin:menu|is_enabled", 1},
    {"plugin:menu|items", 1},
    {"plugin:menu|new", 1},
    {"plugin:menu|popup", 1},
    {"plugin:menu|prepend", 1},
    {"plugin:menu|remove", 1},
    {"plugin:menu|remove_at", 1},
    {"plugin:menu|set_accelerator", 1},
    {"plugin:menu|set_as_app_menu", 1},
    {"plugin:menu|set_as_help_menu_for_nsapp", 1},
    {"plugin:menu|set_as_window_menu", 1},
    {"plugin:menu|set_as_windows_menu_for_nsapp", 1},
    {"plugin:menu|set_checked", 1},
    {"plugin:menu|set_enabled", 1},
    {"plugin:menu|set_icon", 1},
    {"plugin:menu|set_text", 1},
    {"plugin:menu|text", 1},
    {"plugin:path|basename", 1},
    {"plugin:path|dirname", 1},
    {"plugin:path|extname", 1},
    {"plugin:path|is_absolute", 1},
    {"plugin:path|join", 1},
    {"plugin:path|normalize", 1},
    {"plugin:path|resolve", 1},
    {"plugin:path|resolve_directory", 1},
    {"plugin:resources|close", 1},
    {"plugin:shell|open", 1},
    {"plugin:tray|get_by_id", 1},
    {"plugin:tray|new", 1},
    {"plugin:tray|remove_by_id", 1},
    {"plugin:tray|set_icon", 1},
    {"plugin:tray|set_icon_as_template", 1},
    {"plugin:tray|set_menu", 1},
    {"plugin:tray|set_show_menu_on_left_click", 1},
    {"plugin:tray|set_temp_dir_path", 1},
    {"plugin:tray|set_title", 1},
    {"plugin:tray|set_tooltip", 1},
    {"plugin:tray|set_visible", 1},
    {"plugin:webview|create_webview_window", 1},
    {"plugin:webview|get_all_webviews", 1},
    {"plugin:webview|internal_toggle_devtools", 1},
    {"plugin:webview|webview_position", 1},
    {"plugin:webview|webview_size", 1},
    {"plugin:window|available_monitors", 2},
    {"plugin:window|close", 1},
    {"plugin:window|create", 1},
    {"plugin:window|current_monitor", 2},
    {"plugin:window|cursor_position", 2},
    {"plugin:window|get_all_windows", 2},
    {"plugin:window|inner_position", 2},
    {"plugin:window|inner_size", 2},
    {"plugin:window|internal_toggle_maximize", 2},
    {"plugin:window|is_always_on_top", 2},
    {"plugin:window|is_closable", 2},
    {"plugin:window|is_decorated", 2},
    {"plugin:window|is_enabled", 2},
    {"plugin:window|is_focused", 2},
    {"plugin:window|is_fullscreen", 2},
    {"plugin:window|is_maximizable", 2},
    {"plugin:window|is_maximized", 2},
    {"plugin:window|is_minimizable", 2},
    {"plugin:window|is_minimized", 2},
    {"plugin:window|is_resizable", 2},
    {"plugin:window|is_visible", 2},
    {"plugin:window|maximize", 1},
    {"plugin:window|minimize", 1},
    {"plugin:window|monitor_from_point", 2},
    {"plugin:window|outer_position", 2},
    {"plugin:window|outer_size", 2},
    {"plugin:window|primary_monitor", 2},
    {"plugin:window|scale_factor", 2},
    {"plugin:window|set_title", 1},
    {"plugin:window|theme", 2},
    {"plugin:window|title", 2},
};

// Compares the whole list at once, so a missing, extra, misspelt or reordered key fails the test.
TEST_F(Table, HoldsExactlyTheseKeysInByteOrderEachWithItsBlocks) {
  std::vector<std::pair<std::string, size_t>> expected, actual;
  for (const ExpectedKey& e : kExpectedKeys) expected.emplace_back(e.key, e.blocks);
  for (const auto& [key, list] : table().allowed)
    actual.emplace_back(key, list.size() / GrantBlockTemplate::kBlockSize);
  EXPECT_EQ(actual, expected);

  // Each block is local, then the four origin patterns, for the windows "main" and "w*" only.
  const std::string maker(velmora::kMakerDomain), product(velmora::kProductDomain);
  // One block's origins in order: local, then the wildcard subdomain and bare host of the maker's
  // domain, then the same two of the product's domain.
  const std::vector<std::string> block_origins = {
      "local", "https://*." + maker + "/*", "https://" + maker + "/*",
      "https://*." + product + "/*", "https://" + product + "/*"};
  for (const auto& [key, list] : table().allowed) {
    ASSERT_EQ(list.size() % GrantBlockTemplate::kBlockSize, 0u) << key;
    for (size_t i = 0; i < list.size(); ++i) {
      const CommandGrant& grant = list[i];
      const auto* remote = std::get_if<RemoteOrigin>(&grant.origin);
      // i % 5 gives a grant's place in its block, e.g. grant 7 of a two-block key is place 2, the
      // maker's bare host.
      EXPECT_EQ(remote ? remote->pattern_text : "local", block_origins[i % block_origins.size()])
          << key << " grant " << i;
      std::vector<std::string> windows;
      for (const Glob& glob : grant.window_patterns) windows.push_back(glob.text());
      EXPECT_EQ(windows, (std::vector<std::string>{"main", "w*"})) << key << " grant " << i;
      EXPECT_TRUE(grant.webview_patterns.empty()) << key;
      EXPECT_FALSE(grant.scope_id.has_value()) << key;
    }
  }
}

// The second block must repeat the first, grant for grant, in origin kind and pattern text.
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

// Two-block keys match twice from a granted origin; a plain http scheme, an explicit port, a
// window outside the patterns, a command the capability does not reach, or a key differing by
// case, prefix or a trailing space matches nothing.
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
  // Works on a copy so the shared table stays as built; an empty denied entry is enough to refuse
  // the key.
  CommandPermissionTable copy = table();
  copy.denied.emplace("plugin:shell|open", std::vector<CommandGrant>{});
  EXPECT_TRUE(copy.lookup("plugin:shell|open", "main", "", kLocal).empty());
  // Other keys are still allowed.
  EXPECT_FALSE(copy.lookup("plugin:window|title", "main", "", kLocal).empty());
}

// Only the exact leading "core:" is removed; "core" with no colon and "core:" inside a longer name
// stay.
TEST(CommandKey, DropsOnlyALeadingCoreNamespace) {
  EXPECT_EQ(command_key("core:window", "set_title"), "plugin:window|set_title");
  EXPECT_EQ(command_key("shell", "open"), "plugin:shell|open");
  EXPECT_EQ(command_key("core", "x"), "plugin:core|x");
  EXPECT_EQ(command_key("my:core:thing", "x"), "plugin:my:core:thing|x");
}

}  // namespace
}  // namespace context
