// The About item and window: picked through the exported menu action (as a desktop's global
// menu or gdbus does), through handle_menu_event, and with the pointer and the keyboard on the
// menu bar of a real window.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "context/constants.h"
#include "platform/window/window.h"
#include "shell/about_window.h"
#include "shell/app_menu.h"
#include "tests/integration/menu_tray_harness.h"

namespace {

using menu_tray::app;
using menu_tray::menu_bar_of;
using menu_tray::wait_until;

constexpr const char* kAboutTitle = "Sobre Velmora Workspace";

std::string app_id() {
  return g_application_get_application_id(G_APPLICATION(app().native()));
}

// What a desktop's global menu sends when the item is picked.
menu_tray::Command activate_over_dbus(const std::string& id) {
  gchar* quoted = g_variant_print(g_variant_new_string(id.c_str()), FALSE);
  std::string parameter = std::string("[<") + quoted + ">]";
  g_free(quoted);
  return menu_tray::run({"gdbus", "call", "--session", "--dest", app_id(), "--object-path",
                         "/com/tovarel/workspace", "--method", "org.gtk.Actions.Activate",
                         "menu-item", parameter, "{}"});
}

GtkWindow* about_window() {
  auto about = app().window(velmora::kAboutWindowLabel);
  return about ? about->native_window() : nullptr;
}

int windows_titled_about() {
  int count = 0;
  for (GList* l = gtk_application_get_windows(app().native()); l != nullptr; l = l->next) {
    const char* title = gtk_window_get_title(GTK_WINDOW(l->data));
    if (title != nullptr && std::string(title) == kAboutTitle) ++count;
  }
  return count;
}

void close_about_window() {
  if (GtkWindow* window = about_window()) gtk_window_close(window);
  ASSERT_TRUE(wait_until([] { return about_window() == nullptr; }));
}

std::string page_text(WebKitWebView* view) {
  return menu_tray::eval(view,
                         "document.readyState == 'complete' ? document.title + '\\n' + "
                         "document.body.innerText + '\\n' + document.querySelector('a').href "
                         ": ''")
      .value_or("");
}

// Waits for the About window and its page; gives the window, or null.
GtkWindow* wait_for_about_page() {
  if (!wait_until([] { return about_window() != nullptr; })) return nullptr;
  WebKitWebView* view = app().window(velmora::kAboutWindowLabel)->web_view();
  if (!wait_until([&] { return page_text(view).find("Versió 1.0.0") != std::string::npos; }, 15)) {
    return nullptr;
  }
  return about_window();
}

GtkWindow* present_main() {
  GtkWindow* main = app().window(velmora::kMainWindowLabel)->native_window();
  gtk_window_present(main);
  wait_until([&] { return gtk_window_is_active(main); });
  return main;
}

std::string xprop(unsigned long window, const char* property) {
  return menu_tray::run({"xprop", "-id", std::to_string(window), property}).out;
}

// The window functions a window asks for in its _MOTIF_WM_HINTS, as MWM_FUNC_* bits.
constexpr unsigned kMwmAll = 1, kMwmResize = 2, kMwmMinimize = 8, kMwmMaximize = 16;
unsigned motif_functions(unsigned long window) {
  // "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = flags, functions, decorations, input mode, status"
  std::string hints = xprop(window, "_MOTIF_WM_HINTS");
  auto at = hints.find(" = ");
  if (at == std::string::npos) return kMwmResize | kMwmMinimize | kMwmMaximize;
  unsigned flags = 0, functions = 0;
  if (std::sscanf(hints.c_str() + at + 3, "0x%x, 0x%x", &flags, &functions) != 2 &&
      std::sscanf(hints.c_str() + at + 3, "%u, %u", &flags, &functions) != 2) {
    return kMwmResize | kMwmMinimize | kMwmMaximize;
  }
  if ((flags & 1) == 0) return kMwmResize | kMwmMinimize | kMwmMaximize;  // no functions given
  // With MWM_FUNC_ALL set, the bits listed are the ones taken away.
  return (functions & kMwmAll) ? (~functions & ~kMwmAll) : functions;
}

TEST(AboutWindow, OpensOnceWithItsSettingsAndPageAndLaterPicksOnlyFocusIt) {
  close_about_window();
  auto picked = activate_over_dbus("about");
  ASSERT_TRUE(picked.ok) << picked.err;
  GtkWindow* window = wait_for_about_page();
  ASSERT_NE(window, nullptr);
  WebKitWebView* view = app().window(velmora::kAboutWindowLabel)->web_view();
  menu_tray::LoadCounter loads(view);

  EXPECT_STREQ(gtk_window_get_title(window), kAboutTitle);
  EXPECT_FALSE(gtk_window_get_resizable(window));
  ASSERT_TRUE(wait_until([&] { return gtk_window_is_active(window); }));
  // The page gets exactly 340 x 320: the fixed window carries no menu bar to widen it.
  EXPECT_EQ(menu_bar_of(window), nullptr);
  GtkAllocation page{}, whole{};
  gtk_widget_get_allocation(GTK_WIDGET(view), &page);
  gtk_widget_get_allocation(GTK_WIDGET(window), &whole);
  EXPECT_EQ(std::make_pair(page.width, page.height), std::make_pair(340, 320));
  EXPECT_EQ(std::make_pair(whole.width, whole.height), std::make_pair(340, 320));
  // Centred in the screen's work area (the tray host's strut takes the top). GTK centres the
  // window without the frame, which the window manager then adds above and around it.
  GdkRectangle frame{}, work{};
  gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(window)), &frame);
  gdk_monitor_get_workarea(gdk_display_get_primary_monitor(gdk_display_get_default()), &work);
  GtkAllocation inner{};
  gtk_widget_get_allocation(GTK_WIDGET(window), &inner);
  double decoration = (frame.height - inner.height) / 2.0 + 2;
  EXPECT_NEAR(frame.x + frame.width / 2.0, work.x + work.width / 2.0, 2);
  EXPECT_NEAR(frame.y + frame.height / 2.0, work.y + work.height / 2.0, decoration);
  unsigned long xid = menu_tray::x_window(GTK_WIDGET(window));
  std::string allowed = xprop(xid, "_NET_WM_ALLOWED_ACTIONS");
  EXPECT_NE(allowed.find("_NET_WM_ACTION_CLOSE"), std::string::npos) << allowed;
  for (const char* refused : {"_NET_WM_ACTION_MAXIMIZE", "_NET_WM_ACTION_RESIZE"}) {
    EXPECT_EQ(allowed.find(refused), std::string::npos) << allowed;
  }
  // Openbox keeps its minimise button whatever the hints say, so ask the hints themselves.
  EXPECT_EQ(motif_functions(xid) & (kMwmMinimize | kMwmMaximize | kMwmResize), 0u)
      << xprop(xid, "_MOTIF_WM_HINTS");

  std::string text = page_text(view);
  for (const char* part : {"Sobre Velmora Workspace\n", "Velmora Workspace", "Versió 1.0.0",
                           "Desenvolupat per Tovarel", "velmora.app", "https://velmora.app/"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << " not in " << text;
  }

  // A picture of the window as the user sees it, once the page has been painted.
  const char* binary_dir = std::getenv("VELMORA_BINARY_DIR");
  ASSERT_NE(binary_dir, nullptr);
  std::string folder = std::string(binary_dir) + "/screenshots";
  g_mkdir_with_parents(folder.c_str(), 0755);
  std::string shot = folder + "/about.png";
  GtkAllocation window_size{};
  gtk_widget_get_allocation(GTK_WIDGET(window), &window_size);
  std::string page_area = "340x320+0+" + std::to_string(window_size.height - 320);
  int colours = 0;
  double light_share = 1;
  auto painted = [&] {
    auto imported = menu_tray::run({"import", "-window", std::to_string(xid), shot});
    auto counted = menu_tray::run({"convert", shot, "-format", "%k", "info:"});
    auto light = menu_tray::run({"convert", shot, "-crop", page_area, "-threshold", "50%",
                                 "-format", "%[fx:mean]", "info:"});
    if (!imported.ok || !counted.ok || !light.ok) return false;
    colours = std::atoi(counted.out.c_str());
    light_share = std::atof(light.out.c_str());
    // The dark page with its white mark and anti-aliased text has many colours and a little
    // light; a blank or unpainted window has one or two colours, or is all light.
    return colours > 32 && light_share > 0.005 && light_share < 0.3;
  };
  EXPECT_TRUE(wait_until(painted, 10))
      << shot << ": " << colours << " colours, light share " << light_share;

  // Picked again while it is behind the main window: brought forward, not rebuilt or reloaded.
  GtkWindow* main = present_main();
  ASSERT_TRUE(gtk_window_is_active(main));
  picked = activate_over_dbus("about");
  ASSERT_TRUE(picked.ok) << picked.err;
  EXPECT_TRUE(wait_until([&] { return gtk_window_is_active(window); }));
  menu_tray::settle(1);
  EXPECT_EQ(about_window(), window);
  EXPECT_EQ(windows_titled_about(), 1);
  EXPECT_EQ(loads.finished(), 0);
}

bool iconified(GtkWindow* window) {
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  return native != nullptr && (gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

// The pick only asks for the focus, which a minimised window does not take: it is not
// de-iconified, shown or rebuilt.
TEST(AboutWindow, APickWhileItIsMinimisedLeavesItMinimised) {
  close_about_window();
  shell::show_about_window(app());
  GtkWindow* window = wait_for_about_page();
  ASSERT_NE(window, nullptr);
  WebKitWebView* view = app().window(velmora::kAboutWindowLabel)->web_view();
  menu_tray::LoadCounter loads(view);
  present_main();
  gtk_window_iconify(window);
  ASSERT_TRUE(wait_until([&] { return iconified(window); }))
      << "the window manager did not minimise it";

  auto picked = activate_over_dbus("about");
  ASSERT_TRUE(picked.ok) << picked.err;
  shell::handle_menu_event(app(), "about");
  menu_tray::settle(1);
  EXPECT_TRUE(iconified(window));
  EXPECT_FALSE(gtk_window_is_active(window));
  EXPECT_EQ(about_window(), window);
  EXPECT_EQ(windows_titled_about(), 1);
  EXPECT_EQ(loads.finished(), 0);

  // The same window comes back when the user restores it.
  gtk_window_deiconify(window);
  EXPECT_TRUE(wait_until([&] { return !iconified(window); }));
  close_about_window();
}

TEST(AboutWindow, OpensANewWindowAfterTheOldOneWasClosed) {
  shell::show_about_window(app());
  GtkWindow* first = wait_for_about_page();
  ASSERT_NE(first, nullptr);
  unsigned long first_xid = menu_tray::x_window(GTK_WIDGET(first));
  close_about_window();

  auto picked = activate_over_dbus("about");
  ASSERT_TRUE(picked.ok) << picked.err;
  GtkWindow* second = wait_for_about_page();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(menu_tray::x_window(GTK_WIDGET(second)), first_xid);
  EXPECT_EQ(windows_titled_about(), 1);
}

TEST(AboutWindow, IdsThatAreNotExactlyAboutDoNothing) {
  close_about_window();
  const char* ids[] = {"About",  "ABOUT",   "about ", " about", "abou",
                       "aboutt", "about\n", "",       "sobre"};
  for (const char* id : ids) {
    SCOPED_TRACE(std::string("id '") + id + "'");
    auto picked = activate_over_dbus(id);
    EXPECT_TRUE(picked.ok) << picked.err;
    shell::handle_menu_event(app(), id);
  }
  menu_tray::settle(1);
  EXPECT_EQ(about_window(), nullptr);
  EXPECT_EQ(windows_titled_about(), 0);
}

// --- the menu bar of a real window, as the user drives it

GtkWidget* item_labelled(GtkWidget* menu_shell, const std::string& label) {
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu_shell));
  for (GList* l = children; l != nullptr && found == nullptr; l = l->next) {
    if (!GTK_IS_MENU_ITEM(l->data) || GTK_IS_SEPARATOR_MENU_ITEM(l->data)) continue;
    const char* text = gtk_menu_item_get_label(GTK_MENU_ITEM(l->data));
    if (text != nullptr && label == text) found = GTK_WIDGET(l->data);
  }
  g_list_free(children);
  return found;
}

void click_at_centre(GtkWidget* widget) {
  auto rect = menu_tray::screen_rect(widget);
  ASSERT_TRUE(menu_tray::run({"xdotool", "mousemove", std::to_string(rect.x + rect.width / 2),
                              std::to_string(rect.y + rect.height / 2), "click", "1"})
                  .ok);
}

TEST(AboutWindow, IsPickedFromTheMenuBarWithThePointerAndTheKeyboard) {
  close_about_window();
  GtkWindow* main = present_main();
  ASSERT_TRUE(gtk_window_is_active(main));
  GtkWidget* bar = menu_bar_of(main);
  ASSERT_NE(bar, nullptr);
  GtkWidget* app_item = item_labelled(bar, "Velmora Workspace");
  ASSERT_NE(app_item, nullptr);
  GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(app_item));
  ASSERT_NE(submenu, nullptr);

  click_at_centre(app_item);
  ASSERT_TRUE(wait_until([&] { return gtk_widget_get_mapped(submenu); }));
  GtkWidget* about_item = item_labelled(submenu, kAboutTitle);
  ASSERT_NE(about_item, nullptr);
  menu_tray::settle(0.3);
  click_at_centre(about_item);
  GtkWindow* opened = wait_for_about_page();
  ASSERT_NE(opened, nullptr);
  close_about_window();

  // F10 opens the first menu; Down moves to its first item; Return picks it.
  present_main();
  ASSERT_TRUE(menu_tray::run({"xdotool", "key", "F10"}).ok);
  ASSERT_TRUE(wait_until([&] { return gtk_widget_get_mapped(submenu); }));
  auto selected = [&] { return gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(submenu)); };
  if (selected() == nullptr) {
    ASSERT_TRUE(menu_tray::run({"xdotool", "key", "Down"}).ok);
  }
  ASSERT_TRUE(wait_until([&] { return selected() == about_item; }, 3));
  ASSERT_TRUE(menu_tray::run({"xdotool", "key", "Return"}).ok);
  EXPECT_NE(wait_for_about_page(), nullptr);
  EXPECT_EQ(windows_titled_about(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  return menu_tray::run_suite_in_app(argc, argv, [](platform::App& running) -> base::Status {
    if (auto menu = shell::build_app_menu(running); !menu.ok()) return menu;
    return menu_tray::open_main_window(running);
  });
}
