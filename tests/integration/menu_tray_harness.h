// Runs a GoogleTest suite inside a live application on the test desktop: the app is built from
// the compiled-in context, set up, and the tests run from its main loop, which they pump while
// they wait (for windows, pages, the window manager or a command they started).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/runtime/app.h"
#include "platform/runtime/gobject_ptr.h"

namespace menu_tray {

// Builds the app with shell::handle_menu_event as its menu-event listener, runs setup in the
// setup hook and then every test. Gives the suite's exit status.
int run_suite_in_app(int argc, char** argv, std::function<base::Status(platform::App&)> setup);

platform::App& app();

// A stand-in for the workspace's main window: labelled "main", showing the local start page,
// with an optional script run at the start of each of its pages.
base::Status open_main_window(platform::App& app, std::string init_script = "");

// Pumps the main loop until done() holds or the time is up; gives done().
bool wait_until(const std::function<bool()>& done, double seconds = 10);
// Pumps the main loop for a while, so that anything that would happen has had its chance.
void settle(double seconds);

struct Command {
  bool ok = false;  // started and exited with status 0
  std::string out;
  std::string err;
};
// Runs a program (searched on PATH) while the main loop keeps running, so that it may call
// back into this process, e.g. over D-Bus.
Command run(std::vector<std::string> argv, double seconds = 15);

// The result of a script in the page, as text (callers JSON.stringify what is not text).
std::optional<std::string> eval(WebKitWebView* view, const std::string& script);

// Waits until the view shows a local page, loaded to the end (not the empty document that
// stands in before the first load commits).
bool wait_for_local_page(WebKitWebView* view, double seconds = 15);

// Counts the finished loads of a web view from now on.
class LoadCounter {
 public:
  explicit LoadCounter(WebKitWebView* view);
  ~LoadCounter();
  LoadCounter(const LoadCounter&) = delete;
  LoadCounter& operator=(const LoadCounter&) = delete;
  int finished() const { return finished_; }

 private:
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  platform::GObjectPtr<WebKitWebView> view_;
  gulong handler_ = 0;
  int finished_ = 0;
};

// The menu bar of an application window (an internal child, not in its list of children).
GtkWidget* menu_bar_of(GtkWindow* window);

// The X window of a realized widget's toplevel GDK window.
unsigned long x_window(GtkWidget* widget);
// Where a widget lies on the screen: its top-left corner in root coordinates and its size.
struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};
ScreenRect screen_rect(GtkWidget* widget);

}  // namespace menu_tray
