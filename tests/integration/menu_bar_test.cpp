// The application menu as the desktop sees it: the GMenu model installed on the GtkApplication,
// its accelerators, its D-Bus export, the menu bar in the windows, the actions of the standard
// items on real windows and the editing commands on a real web view.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "context/constants.h"
#include "platform/window/window.h"
#include "shell/app_menu.h"
#include "tests/integration/menu_tray_harness.h"

namespace {

using menu_tray::app;
using menu_tray::menu_bar_of;
using menu_tray::wait_until;

// The D-Bus object path the tests query with gdbus. The menubar model is looked for under it at
// "/menus/menubar".
constexpr const char* kAppPath = "/com/tovarel/workspace";

GtkApplication* gtk_app() {
  return app().native();
}

std::string app_id() {
  return g_application_get_application_id(G_APPLICATION(gtk_app()));
}

// One entry of a submenu as the model holds it; "---" stands for a separator (a section break).
struct Row {
  // Text as the model holds it, mnemonic underscores included.
  std::string label;
  std::string action;  // detailed: "app.name" or "app.name::target"
  std::string accel;   // GTK syntax, "" for none
  // Defaulted equality lets whole vectors of rows be compared with EXPECT_EQ. The operator<< below
  // prints them when they differ.
  bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Row& row) {
  return os << "{" << row.label << ", " << row.action << ", " << row.accel << "}";
}

// Gives "" both when the attribute is absent and when it is not a string, so the tests cannot tell
// those two cases apart.
std::string string_attribute(GMenuModel* model, int index, const char* name) {
  gchar* value = nullptr;
  if (!g_menu_model_get_item_attribute(model, index, name, "s", &value)) return "";
  std::string text = value;
  g_free(value);
  return text;
}

// With a target the result is the detailed name. Example: action "app.menu-item" with string
// target "about" prints as "app.menu-item::about", the form the expected table uses.
std::string detailed_action(GMenuModel* model, int index) {
  std::string action = string_attribute(model, index, G_MENU_ATTRIBUTE_ACTION);
  GVariant* target =
      g_menu_model_get_item_attribute_value(model, index, G_MENU_ATTRIBUTE_TARGET, nullptr);
  if (target == nullptr) return action;
  gchar* detailed = g_action_print_detailed_name(action.c_str(), target);
  std::string text = detailed;
  g_free(detailed);
  g_variant_unref(target);
  return text;
}

// The one accelerator of an action, normalised through GTK's parser; "" for none.
std::string accel_of(const std::string& detailed) {
  gchar** accels = gtk_application_get_accels_for_action(gtk_app(), detailed.c_str());
  std::string text;
  if (accels != nullptr && accels[0] != nullptr) {
    // A second accelerator fails the test but does not change the result, which stays the first
    // one.
    EXPECT_EQ(accels[1], nullptr) << detailed << " has more than one accelerator";
    guint key = 0;
    GdkModifierType mods{};
    // Going through parse and then name makes spellings that GTK treats as equal compare equal.
    // normal_accel applies the same round trip to the expected side.
    gtk_accelerator_parse(accels[0], &key, &mods);
    EXPECT_NE(key, 0u) << detailed << ": " << accels[0] << " does not parse";
    gchar* name = gtk_accelerator_name(key, mods);
    text = name;
    g_free(name);
  }
  g_strfreev(accels);
  return text;
}

std::string normal_accel(const char* accel) {
  guint key = 0;
  GdkModifierType mods{};
  gtk_accelerator_parse(accel, &key, &mods);
  gchar* name = gtk_accelerator_name(key, mods);
  std::string text = name;
  g_free(name);
  return text;
}

// Each top-level item of a submenu must link to a section. A "---" row goes between sections only
// once some row exists. Example: sections [about], [hide, hide-others, show-all], [quit] give 5
// item rows plus 2 separators, the 7 rows expected for the first submenu.
std::vector<Row> rows_of(GMenuModel* submenu) {
  std::vector<Row> rows;
  for (int s = 0; s < g_menu_model_get_n_items(submenu); ++s) {
    g_autoptr(GMenuModel) section = g_menu_model_get_item_link(submenu, s, G_MENU_LINK_SECTION);
    EXPECT_NE(section, nullptr) << "submenu entries are grouped in sections";
    if (section == nullptr) continue;
    // A leading empty section adds no separator, because rows is still empty at that point.
    if (!rows.empty()) rows.push_back({"---", "", ""});
    for (int i = 0; i < g_menu_model_get_n_items(section); ++i) {
      std::string action = detailed_action(section, i);
      rows.push_back(
          {string_attribute(section, i, G_MENU_ATTRIBUTE_LABEL), action, accel_of(action)});
    }
  }
  return rows;
}

// want lists the five top-level titles in bar order, each with its rows. Help expects no rows at
// all.
TEST(MenuBar, HoldsTheFiveSubmenusWithTheirItemsTitlesAndAccelerators) {
  const std::string p = "<Primary>";
  const struct {
    std::string title;
    std::vector<Row> rows;
  } want[] = {
      {"Velmora Workspace",
       {{"Sobre Velmora Workspace", "app.menu-item::about", ""},
        {"---", "", ""},
        {"Hide Velmora Workspace", "app.hide", normal_accel("<Primary>h")},
        {"Hide Others", "app.hide-others", ""},
        {"Show All", "app.show-all", ""},
        {"---", "", ""},
        {"Quit Velmora Workspace", "app.quit", normal_accel("<Primary>q")}}},
      {"Edit",
       {{"Undo", "app.undo", normal_accel("<Primary>z")},
        {"Redo", "app.redo", normal_accel("<Shift><Primary>z")},
        {"---", "", ""},
        {"Cu_t", "app.cut", normal_accel("<Primary>x")},
        {"_Copy", "app.copy", normal_accel("<Primary>c")},
        {"_Paste", "app.paste", normal_accel("<Primary>v")},
        {"Select _All", "app.select-all", normal_accel("<Primary>a")}}},
      {"View", {{"Toggle Full Screen", "app.toggle-fullscreen", normal_accel("F11")}}},
      {"Window",
       {{"_Minimize", "app.minimize", normal_accel("<Primary>m")},
        {"Zoom", "app.zoom", ""},
        {"C_lose Window", "app.close-window", normal_accel("<Primary>w")}}},
      {"Help", {}},
  };
  GMenuModel* bar = gtk_application_get_menubar(gtk_app());
  ASSERT_NE(bar, nullptr);
  // Exactly five: an extra or a missing submenu stops the test before the per-index comparison
  // below.
  ASSERT_EQ(g_menu_model_get_n_items(bar), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(want[i].title);
    EXPECT_EQ(string_attribute(bar, i, G_MENU_ATTRIBUTE_LABEL), want[i].title);
    // An enabled submenu names no action that could grey it out.
    EXPECT_EQ(string_attribute(bar, i, "submenu-action"), "");
    g_autoptr(GMenuModel) submenu = g_menu_model_get_item_link(bar, i, G_MENU_LINK_SUBMENU);
    ASSERT_NE(submenu, nullptr);
    EXPECT_EQ(rows_of(submenu), want[i].rows);
  }
}

// Every listed action must exist and be enabled. hide-others is the one action checked to be
// present but disabled.
TEST(MenuBar, OnlyHideOthersIsInsensitive) {
  GActionGroup* actions = G_ACTION_GROUP(gtk_app());
  const char* enabled[] = {"menu-item",
                           "hide",
                           "show-all",
                           "quit",
                           "undo",
                           "redo",
                           "cut",
                           "copy",
                           "paste",
                           "select-all",
                           "toggle-fullscreen",
                           "minimize",
                           "zoom",
                           "close-window"};
  for (const char* name : enabled) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(g_action_group_has_action(actions, name));
    EXPECT_TRUE(g_action_group_get_action_enabled(actions, name));
  }
  ASSERT_TRUE(g_action_group_has_action(actions, "hide-others"));
  EXPECT_FALSE(g_action_group_get_action_enabled(actions, "hide-others"));
}

// The separator test must come first: a separator menu item is also a GtkMenuItem, so the second
// branch would record it as an empty label. Children of any other type are skipped.
std::vector<std::string> item_labels(GtkWidget* menu_shell) {
  std::vector<std::string> labels;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu_shell));
  for (GList* l = children; l != nullptr; l = l->next) {
    if (GTK_IS_SEPARATOR_MENU_ITEM(l->data)) {
      labels.push_back("---");
    } else if (GTK_IS_MENU_ITEM(l->data)) {
      const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(l->data));
      labels.push_back(label != nullptr ? label : "");
    }
  }
  // Frees only the list, not the widgets it points to.
  g_list_free(children);
  return labels;
}

TEST(MenuBar, IsShownInTheApplicationWindowsAndExportedOnTheBus) {
  auto main = app().window(velmora::kMainWindowLabel);
  ASSERT_TRUE(main);
  GtkWidget* bar = menu_bar_of(main->native_window());
  ASSERT_NE(bar, nullptr);
  // Waits for the bar to be mapped, which means it is shown on screen and not only present in the
  // widget tree.
  EXPECT_TRUE(wait_until([&] { return gtk_widget_get_mapped(bar); }));
  EXPECT_EQ(item_labels(bar),
            (std::vector<std::string>{"Velmora Workspace", "Edit", "View", "Window", "Help"}));

  // org.gtk.Menus.Start subscribes to menu groups 0 to 9 and prints their contents as GVariant
  // text. Strings appear there in single quotes, hence the quoted labels searched for below.
  auto menus = menu_tray::run({"gdbus", "call", "--session", "--dest", app_id(), "--object-path",
                               std::string(kAppPath) + "/menus/menubar", "--method",
                               "org.gtk.Menus.Start", "[0, 1, 2, 3, 4, 5, 6, 7, 8, 9]"});
  ASSERT_TRUE(menus.ok) << menus.err;
  for (const char* label : {"'Velmora Workspace'", "'Edit'", "'Help'", "'Sobre Velmora Workspace'",
                            "'Select _All'", "'C_lose Window'"}) {
    EXPECT_NE(menus.out.find(label), std::string::npos) << label << " not in " << menus.out;
  }
  auto actions = menu_tray::run({"gdbus", "call", "--session", "--dest", app_id(), "--object-path",
                                 kAppPath, "--method", "org.gtk.Actions.Describe", "hide-others"});
  ASSERT_TRUE(actions.ok) << actions.err;
  // Describe returns the enabled flag first, so "(false," in the printed reply means the exported
  // hide-others action is disabled.
  EXPECT_NE(actions.out.find("(false,"), std::string::npos) << actions.out;
}

// The inner size is the page's: the bar adds to the window, on top of the size and the minimum.
TEST(MenuBar, AddsItsHeightToTheWindowNotTakesItFromThePage) {
  platform::WindowBuilder builder(app(), "sized", platform::LocalPath{"index.html"});
  // The page must measure 640x480. The bar's height is added on top of that, and the minimum of
  // 400x300 applies to the page as well.
  builder.title("sized").inner_size(640, 480).min_inner_size(400, 300).resizable(true);
  auto built = std::move(builder).build();
  ASSERT_TRUE(built.ok()) << built.error();
  GtkWindow* window = built->native_window();
  WebKitWebView* view = built->web_view();
  ASSERT_TRUE(menu_tray::wait_for_local_page(view));
  GtkWidget* bar = menu_bar_of(window);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(wait_until([&] { return gtk_widget_get_mapped(bar); }));
  auto page_size = [&] { return menu_tray::eval(view, "innerWidth + 'x' + innerHeight"); };
  EXPECT_TRUE(wait_until([&] { return page_size() == "640x480"; })) << page_size().value_or("?");
  GtkAllocation bar_area{};
  gtk_widget_get_allocation(bar, &bar_area);
  EXPECT_GT(bar_area.height, 0);
  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  // Example: a 24-pixel bar makes the outer size 640x504.
  EXPECT_EQ(std::make_pair(width, height), std::make_pair(640, 480 + bar_area.height));

  // Below the minimum the page keeps its minimum.
  gtk_window_resize(window, 100, 100);
  EXPECT_TRUE(wait_until([&] { return page_size() == "400x300"; })) << page_size().value_or("?");
  // Checks again after a pause, so that a size reached only for a moment does not pass.
  menu_tray::settle(0.3);
  EXPECT_EQ(page_size(), "400x300");
  (void)built->close();
  // close() only starts the closing. The label disappears from the app's windows once it has
  // finished.
  EXPECT_TRUE(wait_until([] { return !app().window("sized"); }));
}

// --- the standard items' actions on a real window

bool has_state(GtkWindow* window, GdkWindowState state) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  // An unrealized window has no GdkWindow and counts as having no state bits.
  return gdk != nullptr && (gdk_window_get_state(gdk) & state) != 0;
}

void activate(const char* action) {
  // A null parameter: the actions used here take none.
  g_action_group_activate_action(G_ACTION_GROUP(gtk_app()), action, nullptr);
}

GtkWindow* present_main() {
  auto main = app().window(velmora::kMainWindowLabel);
  if (!main) return nullptr;
  GtkWindow* window = main->native_window();
  gtk_window_present(window);
  // Whether the window became active is not returned. Callers assert it themselves.
  wait_until([&] { return gtk_window_is_active(window); });
  return window;
}

TEST(MenuActions, WindowItemsActOnTheActiveWindow) {
  GtkWindow* window = present_main();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(gtk_window_is_active(window));
  const struct {
    const char* action;
    GdkWindowState state;
    bool want;
  } steps[] = {
      {"zoom", GDK_WINDOW_STATE_MAXIMIZED, true},
      {"zoom", GDK_WINDOW_STATE_MAXIMIZED, false},
      {"toggle-fullscreen", GDK_WINDOW_STATE_FULLSCREEN, true},
      {"toggle-fullscreen", GDK_WINDOW_STATE_FULLSCREEN, false},
      {"minimize", GDK_WINDOW_STATE_ICONIFIED, true},
      {"show-all", GDK_WINDOW_STATE_ICONIFIED, false},
      {"hide", GDK_WINDOW_STATE_ICONIFIED, true},
      {"hide-others", GDK_WINDOW_STATE_ICONIFIED, true},
      {"show-all", GDK_WINDOW_STATE_ICONIFIED, false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.action);
    activate(step.action);
    EXPECT_TRUE(wait_until([&] { return has_state(window, step.state) == step.want; }));
    // The check is repeated after 0.2 s, so a state that the window manager undoes shortly
    // afterwards fails the step.
    menu_tray::settle(0.2);
    EXPECT_EQ(has_state(window, step.state), step.want);
  }
}

TEST(MenuActions, CloseWindowClosesOnlyTheActiveWindow) {
  platform::WindowBuilder builder(app(), "closing", platform::LocalPath{"index.html"});
  builder.title("closing").inner_size(300, 200);
  auto other = std::move(builder).build();
  ASSERT_TRUE(other.ok()) << other.error();
  GtkWindow* window = other->native_window();
  // The newly built window takes focus, so it, and not the main window, is the active one that
  // close-window acts on.
  ASSERT_TRUE(wait_until([&] { return gtk_window_is_active(window); }));
  activate("close-window");
  EXPECT_TRUE(wait_until([] { return !app().window("closing"); }));
  EXPECT_TRUE(app().window(velmora::kMainWindowLabel));
}

// --- the editing items on the page, through their accelerators

std::string field_value(WebKitWebView* view) {
  return menu_tray::eval(view, "document.getElementById('field').value").value_or("<none>");
}

TEST(MenuActions, EditingAcceleratorsWorkInTheFocusedPageField) {
  GtkWindow* window = present_main();
  ASSERT_NE(window, nullptr);
  WebKitWebView* view = app().window(velmora::kMainWindowLabel)->web_view();
  // Once the start page has loaded, so that it does not replace the field.
  ASSERT_TRUE(menu_tray::wait_for_local_page(view));
  // Replaces the page body with a single focused input and records, lowercased, the key of every
  // Ctrl keydown. Both the field value and this record are compared at the end.
  ASSERT_TRUE(
      menu_tray::eval(
          view,
          "document.body.innerHTML = '<input id=field>';"
          "window.__ctrlKeys = [];"
          "addEventListener('keydown', e => {"
          "  if (e.ctrlKey && e.key.length == 1) window.__ctrlKeys.push(e.key.toLowerCase()); });"
          "document.getElementById('field').focus();"
          "document.activeElement.id")
          .value_or("") == "field");
  // Keyboard focus must sit on the web view inside the GTK window, or the synthetic keys would not
  // reach the page.
  gtk_widget_grab_focus(GTK_WIDGET(view));
  ASSERT_TRUE(wait_until([&] { return gtk_window_is_active(window); }));

  const struct {
    std::vector<std::string> keys;  // xdotool key names, or "type:" text
    std::string want;
  } steps[] = {
      {{"type:abc"}, "abc"},
      {{"ctrl+a", "ctrl+x"}, ""},
      {{"ctrl+v", "ctrl+v"}, "abcabc"},
      {{"ctrl+z"}, "abc"},
      {{"shift+ctrl+z"}, "abcabc"},
      {{"ctrl+a", "ctrl+c", "End", "ctrl+v"}, "abcabcabcabc"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.want);
    for (const auto& key : step.keys) {
      std::vector<std::string> argv = {"xdotool"};
      // rfind with position 0 can only match at the start, so this is a prefix test. substr(5)
      // removes "type:", leaving the text to type.
      if (key.rfind("type:", 0) == 0) {
        // A 30 ms delay between typed characters.
        argv.insert(argv.end(), {"type", "--delay", "30", key.substr(5)});
      } else {
        argv.insert(argv.end(), {"key", key});
      }
      ASSERT_TRUE(menu_tray::run(argv).ok);
    }
    // Waits up to 5 seconds for the value, then checks it once more.
    EXPECT_TRUE(wait_until([&] { return field_value(view) == step.want; }, 5));
    EXPECT_EQ(field_value(view), step.want);
  }
  // The page saw its editing keys, as it would in a browser.
  EXPECT_EQ(menu_tray::eval(view, "window.__ctrlKeys.join(' ')").value_or(""), "a x v v z z a c v");
}

}  // namespace

int main(int argc, char** argv) {
  return menu_tray::run_suite_in_app(argc, argv, [](platform::App& running) -> base::Status {
    // The app menu must be built before the main window opens. A failure in either is returned and
    // the suite does not run.
    if (auto menu = shell::build_app_menu(running); !menu.ok()) return menu;
    return menu_tray::open_main_window(running);
  });
}
