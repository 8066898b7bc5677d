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
#include "platform/runtime/gobject_ptr.h"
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

// A watcher on its own bus connection that never answers a registration, or refuses it: faults
// no real panel shows on demand. The icons of this process see it appear like a panel's.
class FakeWatcher {
 public:
  enum class Answer { Never, Refuse };
  explicit FakeWatcher(Answer answer) : answer_(answer) {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address != nullptr) {
      connection_ =
          platform::GObjectPtr<GDBusConnection>::adopt(g_dbus_connection_new_for_address_sync(
              address,
              GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
              nullptr, nullptr, &error));
      g_free(address);
    }
    if (!connection_) {
      error_ = error != nullptr ? error->message : "no session bus";
      if (error != nullptr) g_error_free(error);
      return;
    }
    node_ = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.kde.StatusNotifierWatcher'>"
        "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
        "</interface></node>",
        nullptr);
    static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
    object_ =
        g_dbus_connection_register_object(connection_.get(), "/StatusNotifierWatcher",
                                          node_->interfaces[0], &vtable, this, nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName",
        g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u /* do not queue */),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    guint32 result = 0;
    if (reply != nullptr) {
      g_variant_get(reply, "(u)", &result);
      g_variant_unref(reply);
    } else {
      error_ = error->message;
      g_error_free(error);
    }
    if (result != 1 && error_.empty()) error_ = "the watcher name is taken";
  }
  ~FakeWatcher() {
    for (GDBusMethodInvocation* call : held_) {
      g_dbus_method_invocation_return_dbus_error(call, "org.freedesktop.DBus.Error.Failed", "gone");
    }
    if (!connection_) return;
    if (object_ != 0) g_dbus_connection_unregister_object(connection_.get(), object_);
    g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
    g_dbus_node_info_unref(node_);
  }
  FakeWatcher(const FakeWatcher&) = delete;
  FakeWatcher& operator=(const FakeWatcher&) = delete;

  const std::string& error() const { return error_; }
  // The bus names the registrations named, one per line.
  const std::string& asked() const { return asked_; }

 private:
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                      GVariant* parameters, GDBusMethodInvocation* call, gpointer self) {
    auto* watcher = static_cast<FakeWatcher*>(self);
    const gchar* item = nullptr;
    g_variant_get(parameters, "(&s)", &item);
    watcher->asked_ += std::string(item) + "\n";
    if (watcher->answer_ == Answer::Refuse) {
      g_dbus_method_invocation_return_dbus_error(call, "org.freedesktop.DBus.Error.AccessDenied",
                                                 "refused");
    } else {
      watcher->held_.push_back(call);  // answered with an error only when the watcher goes
    }
  }

  Answer answer_;
  platform::GObjectPtr<GDBusConnection> connection_;
  GDBusNodeInfo* node_ = nullptr;
  guint object_ = 0;
  std::string error_;
  std::string asked_;
  std::vector<GDBusMethodInvocation*> held_;
};

using tray_page::has_owner;

// Last: the shell's own icon leaves the tray while a watcher is on the bus.
TEST_F(StatusIcon, AWatcherThatNeverAnswersOrRefusesCountsAsAbsent) {
  const struct {
    FakeWatcher::Answer answer;
    const char* tooltip;
  } cases[] = {
      {FakeWatcher::Answer::Never, "Probe: a watcher that never answers"},
      {FakeWatcher::Answer::Refuse, "Probe: a watcher that refuses"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tooltip);
    FakeWatcher watcher(c.answer);
    ASSERT_EQ(watcher.error(), "");
    ASSERT_TRUE(wait_until([] { return has_owner("org.kde.StatusNotifierWatcher"); }));
    platform::TrayIconBuilder builder(app());
    const std::string item = "org.kde.StatusNotifierItem-" + builder.id();
    // The shell's icon has the usual path; a further one registers by a path of its own.
    std::string path = "/StatusNotifierItem/" + builder.id();
    path[path.rfind('-')] = '_';
    builder.tooltip(c.tooltip);
    // The watcher is served by this thread's loop: a build that waited for it would never end.
    auto icon = std::move(builder).build();
    ASSERT_TRUE(icon.ok()) << icon.error();
    EXPECT_EQ(icon->backend(), platform::TrayBackend::None);
    EXPECT_TRUE(wait_until([&] { return watcher.asked().find(path + "\n") != std::string::npos; }))
        << watcher.asked();
    EXPECT_TRUE(wait_until([&] {
      GtkWidget* plug = tray_plug(c.tooltip);
      return icon->backend() == platform::TrayBackend::XEmbed && plug != nullptr &&
             gtk_plug_get_embedded(GTK_PLUG(plug));
    })) << "no XEmbed icon in the tray";
    // Nothing left for the watcher to show later beside it.
    EXPECT_FALSE(has_owner(item));
    // The shell's icon counts the watcher as absent too. Once it is docked again the next
    // watcher may come: an icon dropped while the tray is still taking it in can draw an X
    // error in GTK's tray code.
    EXPECT_TRUE(wait_until([] {
      GtkWidget* plug = tray_plug();
      return plug != nullptr && gtk_plug_get_embedded(GTK_PLUG(plug)) &&
             gtk_widget_get_mapped(plug);
    }));
    settle(0.5);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return menu_tray::run_suite_in_app(argc, argv, [](platform::App& running) -> base::Status {
    if (auto icon = shell::build_status_icon(running); !icon.ok()) return icon;
    return menu_tray::open_main_window(running, tray_page::kCountClicks);
  });
}
