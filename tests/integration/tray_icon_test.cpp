// The status icon in a real XEmbed tray (trayer) driven with the X pointer, and its handler
// against a real main window whose page counts the "velmora:tray-click" events it gets.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "context/constants.h"
#include "platform/tray/tray.h"
#include "platform/window/window.h"
#include "shell/status_icon.h"
#include "tests/integration/menu_tray_harness.h"
#include "tests/integration/tray_page.h"

// Last: GtkPlug comes with Xlib, whose macros clash with the names above.
#include <gtk/gtkx.h>
#undef Status
#undef None
#undef Bool

namespace {

using menu_tray::app;
using menu_tray::settle;
using menu_tray::wait_until;

using tray_page::clicks_seen;
using tray_page::hide_main;
using tray_page::main_shown_and_focused;
using tray_page::main_window;

using tray_page::tray_plug;

std::string icon_window() {
  GtkWidget* plug = tray_plug();
  return plug != nullptr ? std::to_string(menu_tray::x_window(plug)) : "0";
}

void pointer(std::vector<std::string> steps) {
  std::vector<std::string> argv = {"xdotool", "mousemove", "--window", icon_window(), "8", "8"};
  argv.insert(argv.end(), steps.begin(), steps.end());
  auto done = menu_tray::run(argv);
  ASSERT_TRUE(done.ok) << done.err;
}

// Waits for the main page and its counter, which load while the tests start.
class StatusIcon : public testing::Test {
 protected:
  void SetUp() override {
    auto main = app().window(velmora::kMainWindowLabel);
    if (!main) return;
    ASSERT_TRUE(menu_tray::wait_for_local_page(main->web_view()));
    ASSERT_EQ(clicks_seen().rfind("[", 0), 0u) << clicks_seen();
  }
};

// Whether the window with this id (as "0x... ") lies below a window of class "trayer" in the
// indented listing of `xwininfo -root -tree`.
bool inside_tray_host(const std::string& tree, const std::string& window) {
  std::istringstream lines(tree);
  std::string line;
  size_t host_indent = std::string::npos;
  while (std::getline(lines, line)) {
    size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos) continue;
    if (host_indent != std::string::npos && indent <= host_indent) host_indent = std::string::npos;
    if (host_indent == std::string::npos) {
      if (line.find(" \"trayer\")") != std::string::npos) host_indent = indent;
    } else if (line.compare(indent, window.size(), window) == 0) {
      return true;
    }
  }
  return false;
}

TEST_F(StatusIcon, DocksInTheTrayHostWithTheProductNameAsTooltip) {
  ASSERT_TRUE(wait_until([] {
    GtkWidget* plug = tray_plug();
    return plug != nullptr && gtk_plug_get_embedded(GTK_PLUG(plug)) && gtk_widget_get_mapped(plug);
  })) << "no embedded tray icon with the tooltip \"Velmora Workspace\"";
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%lx ", menu_tray::x_window(tray_plug()));
  auto tree = menu_tray::run({"xwininfo", "-root", "-tree"});
  ASSERT_TRUE(tree.ok) << tree.err;
  EXPECT_TRUE(inside_tray_host(tree.out, hex))
      << "the icon's window " << hex << "is not inside the tray host:\n"
      << tree.out;
}

TEST_F(StatusIcon, LeftPressDoesNothingAndItsReleaseShowsFocusesAndTellsThePageOnce) {
  hide_main();
  ASSERT_EQ(clicks_seen(), "[]");
  pointer({"mousedown", "1"});
  settle(0.7);
  EXPECT_FALSE(gtk_widget_get_mapped(GTK_WIDGET(main_window())));
  EXPECT_EQ(clicks_seen(), "[]");

  pointer({"mouseup", "1"});
  EXPECT_TRUE(wait_until(main_shown_and_focused));
  EXPECT_TRUE(wait_until([] { return clicks_seen() == R"(["no detail"])"; }));
  settle(0.7);
  EXPECT_EQ(clicks_seen(), R"(["no detail"])");
}

TEST_F(StatusIcon, RightAndMiddleClicksAndPointerMovesDoNothing) {
  hide_main();
  std::string before = clicks_seen();
  pointer({"click", "3"});
  pointer({"click", "2"});
  pointer({"mousemove_relative", "--", "2", "2"});
  pointer({"mousemove", "600", "500"});
  settle(0.7);
  EXPECT_FALSE(gtk_widget_get_mapped(GTK_WIDGET(main_window())));
  EXPECT_EQ(clicks_seen(), before);
}

TEST_F(StatusIcon, ADoubleClickIsTwoClicksAndDoesNotMaximize) {
  hide_main();
  ASSERT_TRUE(tray_page::reset_clicks());
  // Well inside GTK's double-click time, so GDK adds its GDK_2BUTTON_PRESS.
  pointer({"click", "--repeat", "2", "--delay", "80", "1"});
  EXPECT_TRUE(wait_until(main_shown_and_focused));
  EXPECT_TRUE(wait_until([] { return clicks_seen() == R"(["no detail","no detail"])"; }));
  settle(0.7);
  EXPECT_EQ(clicks_seen(), R"(["no detail","no detail"])");
  EXPECT_FALSE(gtk_window_is_maximized(main_window()));
}

// Kinds the X tray never reports, handed to the handler directly.
TEST_F(StatusIcon, HandlerMaximizesOnALeftDoubleClickAndIgnoresTheOtherKinds) {
  auto probe = platform::TrayIconBuilder(app()).build();
  ASSERT_TRUE(probe.ok()) << probe.error();
  GtkWindow* main = main_window();
  hide_main();
  using platform::ButtonState;
  using platform::MouseButton;
  using platform::TrayEventKind;
  const struct {
    TrayEventKind kind;
    MouseButton button;
    ButtonState state;
  } ignored[] = {
      {TrayEventKind::DoubleClick, MouseButton::Right, ButtonState::Up},
      {TrayEventKind::DoubleClick, MouseButton::Middle, ButtonState::Up},
      {TrayEventKind::Click, MouseButton::Left, ButtonState::Down},
      {TrayEventKind::Click, MouseButton::Right, ButtonState::Up},
      {TrayEventKind::Enter, MouseButton::Left, ButtonState::Up},
      {TrayEventKind::Move, MouseButton::Left, ButtonState::Up},
      {TrayEventKind::Leave, MouseButton::Left, ButtonState::Up},
  };
  std::string before = clicks_seen();
  for (const auto& c : ignored) {
    platform::TrayEvent event;
    event.kind = c.kind;
    event.button = c.button;
    event.state = c.state;
    shell::handle_tray_event(*probe, event);
  }
  settle(0.7);
  EXPECT_FALSE(gtk_widget_get_mapped(GTK_WIDGET(main)));
  EXPECT_EQ(clicks_seen(), before);

  platform::TrayEvent double_click;
  double_click.kind = TrayEventKind::DoubleClick;
  double_click.button = MouseButton::Left;
  shell::handle_tray_event(*probe, double_click);
  EXPECT_TRUE(wait_until(main_shown_and_focused));
  EXPECT_TRUE(wait_until([&] { return gtk_window_is_maximized(main); }));
  settle(0.5);
  EXPECT_EQ(clicks_seen(), before);
  gtk_window_unmaximize(main);
}

TEST_F(StatusIcon, AClickAfterTheMainWindowWasClosedDoesNothing) {
  gtk_window_close(main_window());
  ASSERT_TRUE(wait_until([] { return main_window() == nullptr; }));
  pointer({"click", "1"});
  settle(1);
  EXPECT_EQ(gtk_application_get_windows(app().native()), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  return menu_tray::run_suite_in_app(argc, argv, [](platform::App& running) -> base::Status {
    if (auto icon = shell::build_status_icon(running); !icon.ok()) return icon;
    return menu_tray::open_main_window(running, tray_page::kCountClicks);
  });
}
