// The status icon as a StatusNotifierItem in a real host: xfce4-panel's systray on the test
// desktop, which runs the watcher, draws the item and turns X clicks into calls on it.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "context/constants.h"
#include "context/icon.h"
#include "platform/image/png.h"
#include "platform/window/window.h"
#include "shell/status_icon.h"
#include "tests/integration/menu_tray_harness.h"
#include "tests/integration/tray_page.h"

namespace {

using menu_tray::app;
using menu_tray::settle;
using menu_tray::wait_until;
using tray_page::clicks_seen;
using tray_page::hide_main;
using tray_page::main_shown_and_focused;
using tray_page::main_window;

using tray_page::call;
using tray_page::has_owner;
using tray_page::Variant;

// The shell's icon is the process's first.
std::string item_name() {
  return "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
}

Variant item_property(const std::string& name, std::string* error = nullptr) {
  Variant got = call(item_name(), "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                     g_variant_new("(ss)", "org.kde.StatusNotifierItem", name.c_str()), error);
  if (!got) return Variant(nullptr, g_variant_unref);
  GVariant* inner = nullptr;
  g_variant_get(got.get(), "(v)", &inner);
  return Variant(inner, g_variant_unref);
}

// The watcher's list of items, one per line; "<no watcher>" when it cannot be read.
std::string registered_items() {
  std::string error;
  Variant got =
      call("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
           "org.freedesktop.DBus.Properties", "Get",
           g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems"),
           &error);
  if (!got) return "<no watcher: " + error + ">";
  GVariant* list = nullptr;
  g_variant_get(got.get(), "(v)", &list);
  std::string lines;
  GVariantIter iter;
  g_variant_iter_init(&iter, list);
  const gchar* item = nullptr;
  while (g_variant_iter_next(&iter, "&s", &item)) lines += std::string(item) + "\n";
  g_variant_unref(list);
  return lines;
}

bool item_registered() {
  return registered_items().find(item_name()) != std::string::npos;
}

// The shell icon's XEmbed form, if it exists.
GtkWidget* xembed_icon() {
  return tray_page::tray_plug();
}

bool xembed_icon_shown() {
  GtkWidget* icon = xembed_icon();
  return icon != nullptr && gtk_widget_get_mapped(icon);
}

// The systray plugin's window ("wrapper-2.0"): SNI items have no X window of their own, and
// with one item its centre is the icon.
struct Cell {
  int x = 0, y = 0, width = 0, height = 0;
  bool found() const { return width > 0; }
};

Cell systray_cell(std::string* tree_out = nullptr) {
  auto tree = menu_tray::run({"xwininfo", "-root", "-tree"});
  if (tree_out != nullptr) *tree_out = tree.out + tree.err;
  Cell best;
  const std::string label = R"("wrapper-2.0": ("wrapper-2.0" "Wrapper-2.0"))";
  std::istringstream lines(tree.out);
  std::string text;
  while (std::getline(lines, text)) {
    size_t at = text.find(label);
    if (at == std::string::npos) continue;
    // "33x32+0+0  +0+0": the size, then the position on the screen.
    std::istringstream fields(text.substr(at + label.size()));
    std::string geometry, origin;
    fields >> geometry >> origin;
    Cell c;
    if (std::sscanf(geometry.c_str(), "%dx%d", &c.width, &c.height) != 2 ||
        std::sscanf(origin.c_str(), "%d%d", &c.x, &c.y) != 2) {
      continue;
    }
    // The plugin's leader window is a 10 x 10 one; the panel's holds the icons.
    if (c.height >= 24 && c.width > best.width) best = c;
  }
  return best;
}

// Counts the icon's dark body pixels (#111111) in a screenshot of the root window, in a
// square around (cx, cy). The panel around the icon is light.
struct Shot {
  int dark_at_icon = -1;
  int dark_beside = -1;
};

Shot screenshot(const Cell& cell, const std::string& path) {
  Shot shot;
  if (!menu_tray::run({"import", "-window", "root", path}).ok) return shot;
  GError* error = nullptr;
  g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
  if (pixbuf == nullptr) {
    g_error_free(error);
    return shot;
  }
  auto dark_in = [&](int cx, int cy) {
    int n = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    int count = 0;
    for (int y = cy - 11; y < cy + 11; ++y) {
      for (int x = cx - 11; x < cx + 11; ++x) {
        if (x < 0 || y < 0 || x >= gdk_pixbuf_get_width(pixbuf) ||
            y >= gdk_pixbuf_get_height(pixbuf)) {
          continue;
        }
        const guchar* p = pixels + y * stride + x * n;
        if (p[0] < 48 && p[1] < 48 && p[2] < 48) ++count;
      }
    }
    return count;
  };
  int cx = cell.x + cell.width / 2, cy = cell.y + cell.height / 2;
  shot.dark_at_icon = dark_in(cx, cy);
  shot.dark_beside = dark_in(cx + 200, cy);
  return shot;
}

std::string shot_path(const std::string& name) {
  const char* run = std::getenv("VELMORA_TEST_RUN_DIR");
  return std::string(run != nullptr ? run : ".") + "/" + name;
}

// The 22 x 22 px the host draws of the 32 x 32 icon are mostly its dark body.
constexpr int kDarkIconPixels = 150;
constexpr int kFewDarkPixels = 20;

bool icon_drawn(const std::string& name, Shot* last) {
  Cell cell = systray_cell();
  if (!cell.found()) return false;
  *last = screenshot(cell, shot_path(name));
  return last->dark_at_icon >= kDarkIconPixels && last->dark_beside <= kFewDarkPixels;
}

// Clicks the icon through the host. The pointer is moved away first: a move to where it
// already is can stall xdotool.
void click(const std::vector<std::string>& clicks) {
  Cell cell = systray_cell();
  ASSERT_TRUE(cell.found()) << "no systray window on screen";
  std::vector<std::string> argv = {"xdotool",
                                   "mousemove",
                                   "600",
                                   "500",
                                   "mousemove",
                                   std::to_string(cell.x + cell.width / 2),
                                   std::to_string(cell.y + cell.height / 2)};
  argv.insert(argv.end(), clicks.begin(), clicks.end());
  auto done = menu_tray::run(argv);
  ASSERT_TRUE(done.ok) << done.err;
}

class StatusNotifierItem : public testing::Test {
 protected:
  void SetUp() override {
    auto main = app().window(velmora::kMainWindowLabel);
    ASSERT_TRUE(main);
    ASSERT_TRUE(menu_tray::wait_for_local_page(main->web_view()));
    ASSERT_EQ(clicks_seen().rfind("[", 0), 0u) << clicks_seen();
    ASSERT_TRUE(wait_until(item_registered)) << registered_items();
  }
};

TEST_F(StatusNotifierItem, ShowsInThePanelAndNoXEmbedIconBesideIt) {
  Shot shot;
  EXPECT_TRUE(wait_until([&] { return icon_drawn("panel.png", &shot); }))
      << "dark pixels at the icon " << shot.dark_at_icon << ", beside it " << shot.dark_beside
      << " (" << shot_path("panel.png") << ")";
  EXPECT_EQ(xembed_icon(), nullptr);
}

TEST_F(StatusNotifierItem, PublishesTheProductNameTheImageAndNoMenu) {
  const std::string product(velmora::kProductName);
  const struct {
    const char* property;
    std::string want;
  } texts[] = {
      {"Category", "'ApplicationStatus'"},
      {"Id", "'" + product + "'"},
      {"Title", "'" + product + "'"},
      {"Status", "'Active'"},
      {"ItemIsMenu", "false"},
      {"ToolTip", "('', @a(iiay) [], '" + product + "', '')"},
  };
  for (const auto& t : texts) {
    std::string error;
    Variant value = item_property(t.property, &error);
    ASSERT_TRUE(value) << t.property << ": " << error;
    gchar* text = g_variant_print(value.get(), TRUE);
    EXPECT_EQ(text, t.want) << t.property;
    g_free(text);
  }
  std::string error;
  EXPECT_FALSE(item_property("Menu", &error)) << "a Menu makes hosts open it on a click";

  auto rgba = platform::decode_png_rgba(context::status_icon_png());
  ASSERT_TRUE(rgba.ok()) << rgba.error();
  Variant pixmaps = item_property("IconPixmap", &error);
  ASSERT_TRUE(pixmaps) << error;
  ASSERT_TRUE(g_variant_is_of_type(pixmaps.get(), G_VARIANT_TYPE("a(iiay)")));
  ASSERT_EQ(g_variant_n_children(pixmaps.get()), 1u);
  gint32 width = 0, height = 0;
  GVariant* bytes = nullptr;
  g_variant_get_child(pixmaps.get(), 0, "(ii@ay)", &width, &height, &bytes);
  gsize size = 0;
  auto* argb = static_cast<const uint8_t*>(g_variant_get_fixed_array(bytes, &size, 1));
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 32);
  ASSERT_EQ(size, rgba->rgba.size());
  int wrong = 0;
  for (size_t i = 0; i < size; i += 4) {
    const uint8_t* want = &rgba->rgba[i];  // R, G, B, A
    if (argb[i] != want[3] || argb[i + 1] != want[0] || argb[i + 2] != want[1] ||
        argb[i + 3] != want[2]) {
      ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels not in A, R, G, B order";
  g_variant_unref(bytes);
}

TEST_F(StatusNotifierItem, ALeftClickShowsFocusesAndTellsThePageOnce) {
  hide_main();
  ASSERT_TRUE(tray_page::reset_clicks());
  click({"click", "1"});
  EXPECT_TRUE(wait_until(main_shown_and_focused));
  EXPECT_TRUE(wait_until([] { return clicks_seen() == R"(["no detail"])"; })) << clicks_seen();
  settle(0.7);
  EXPECT_EQ(clicks_seen(), R"(["no detail"])");
}

TEST_F(StatusNotifierItem, ADoubleClickIsTwoEventsAndDoesNotMaximize) {
  hide_main();
  ASSERT_TRUE(tray_page::reset_clicks());
  click({"click", "--repeat", "2", "--delay", "80", "1"});
  EXPECT_TRUE(wait_until(main_shown_and_focused));
  EXPECT_TRUE(wait_until([] { return clicks_seen() == R"(["no detail","no detail"])"; }))
      << clicks_seen();
  settle(0.7);
  EXPECT_EQ(clicks_seen(), R"(["no detail","no detail"])");
  EXPECT_FALSE(gtk_window_is_maximized(main_window()));
}

TEST_F(StatusNotifierItem, RightAndMiddleClicksContextMenuAndScrollDoNothing) {
  hide_main();
  ASSERT_TRUE(tray_page::reset_clicks());
  click({"click", "2"});
  // The host answers a right click with its own plugin menu; Escape closes it. After that menu
  // this host passes no more clicks to the item (under Xvfb, at least), so this case runs last
  // before the panel is restarted.
  click({"click", "3", "sleep", "0.5", "key", "Escape"});
  // The host never calls these two; other hosts do.
  std::string error;
  EXPECT_TRUE(call(item_name(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", "ContextMenu",
                   g_variant_new("(ii)", 10, 10), &error))
      << error;
  EXPECT_TRUE(call(item_name(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Scroll",
                   g_variant_new("(is)", 120, "vertical"), &error))
      << error;
  settle(0.7);
  EXPECT_FALSE(gtk_widget_get_mapped(GTK_WIDGET(main_window())));
  EXPECT_EQ(clicks_seen(), "[]");
}

// The panel's pid, from the bus name it owns.
pid_t panel_pid() {
  Variant got = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                     "GetConnectionUnixProcessID", g_variant_new("(s)", "org.xfce.Panel"));
  guint32 pid = 0;
  if (got) g_variant_get(got.get(), "(u)", &pid);
  return static_cast<pid_t>(pid);
}

TEST_F(StatusNotifierItem, FallsBackToXEmbedWhileThePanelIsGoneAndMovesBackWhenItReturns) {
  pid_t panel = panel_pid();
  ASSERT_GT(panel, 0);
  ASSERT_EQ(kill(panel, SIGTERM), 0);
  EXPECT_TRUE(wait_until([] { return !has_owner("org.kde.StatusNotifierWatcher"); }));
  // No tray at all now: the XEmbed icon exists, waiting for one, and the item has left the bus.
  EXPECT_TRUE(wait_until([] { return xembed_icon() != nullptr; }));
  EXPECT_TRUE(wait_until([] { return !has_owner(item_name()); }));

  std::string log = shot_path("logs/panel-again.log");
  g_autoptr(GSubprocessLauncher) launcher = g_subprocess_launcher_new(
      GSubprocessFlags(G_SUBPROCESS_FLAGS_STDIN_INHERIT | G_SUBPROCESS_FLAGS_STDERR_MERGE));
  g_subprocess_launcher_set_stdout_file_path(launcher, log.c_str());
  GError* error = nullptr;
  g_autoptr(GSubprocess) again =
      g_subprocess_launcher_spawn(launcher, &error, "xfce4-panel", "--disable-wm-check", nullptr);
  ASSERT_NE(again, nullptr) << error->message;

  // The returning panel hosts XEmbed icons too and may take the old one in first; the item
  // and an XEmbed icon on screen never show at the same time.
  bool both = false;
  EXPECT_TRUE(wait_until(
      [&] {
        bool item = has_owner(item_name());
        both = both || (item && xembed_icon_shown());
        return item && item_registered() && xembed_icon() == nullptr;
      },
      20))
      << registered_items();
  EXPECT_FALSE(both) << "an XEmbed icon showed while the item was on the bus";
  Shot shot;
  EXPECT_TRUE(wait_until([&] { return icon_drawn("panel-again.png", &shot); }))
      << "dark pixels at the icon " << shot.dark_at_icon << ", beside it " << shot.dark_beside;

  // A host just started may draw the item before it has read all of it, and a click then
  // calls nothing: the item must answer one of a few clicks.
  hide_main();
  ASSERT_TRUE(tray_page::reset_clicks());
  bool answered = false;
  for (int attempt = 0; attempt < 3 && !answered; ++attempt) {
    click({"click", "1"});
    answered = wait_until([] { return clicks_seen() != "[]"; }, 3);
  }
  EXPECT_TRUE(answered) << clicks_seen();
  EXPECT_TRUE(wait_until(main_shown_and_focused));

  g_subprocess_send_signal(again, SIGTERM);
  g_subprocess_wait(again, nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  return menu_tray::run_suite_in_app(argc, argv, [](platform::App& running) -> base::Status {
    if (auto icon = shell::build_status_icon(running); !icon.ok()) return icon;
    return menu_tray::open_main_window(running, tray_page::kCountClicks);
  });
}
