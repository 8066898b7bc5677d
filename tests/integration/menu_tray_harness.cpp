/*
 * Runs a GoogleTest suite from inside the running application's main loop and gives the helpers
 * the tests use to wait there. run_suite_in_app builds the app, runs the caller's setup in the
 * setup hook, then queues run_suite as an idle source. run_suite holds the application, runs every
 * test, releases it and quits. The tests and the wait helpers share the single main context:
 * wait_until drives it, and run() and eval() start async work whose callbacks set a done flag
 * inside a heap-held shared_ptr. The remaining helpers read GTK and GDK state of windows.
 */
#include "tests/integration/menu_tray_harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>

#include "context/app_context.h"
#include "context/constants.h"
#include "context/embedded_pages.h"
#include "platform/window/window.h"
#include "shell/app_menu.h"

// Last: Xlib defines macros (Status, None, Bool) that clash with the names above.
#include <gdk/gdkx.h>
#undef Status

namespace menu_tray {

namespace {

// Set in the setup hook and cleared once the loop has ended. app() dereferences it, so it may only
// be called while the suite runs.
std::optional<platform::App> g_app;
// Starts as failure, so a run in which the suite never starts does not report success.
int g_status = 1;

using Clock = std::chrono::steady_clock;

gboolean run_suite(gpointer) {
  GApplication* application = G_APPLICATION(g_app->native());
  // Tests close every window at times; the app must not end with the last one.
  g_application_hold(application);
  // The tests run from inside this idle callback and pump the loop themselves through wait_until.
  g_status = RUN_ALL_TESTS();
  g_application_release(application);
  g_app->quit();
  // Runs only once.
  return G_SOURCE_REMOVE;
}

}  // namespace

int run_suite_in_app(int argc, char** argv, std::function<base::Status(platform::App&)> setup) {
  // Must come first: it removes GoogleTest's own flags from argc and argv.
  testing::InitGoogleTest(&argc, argv);
  auto builder = platform::AppBuilder::create();
  if (!builder.ok()) {
    std::fprintf(stderr, "app builder: %s\n", builder.error().c_str());
    return 1;
  }
  builder->add_menu_event_listener(shell::handle_menu_event);
  builder->set_setup_hook([setup = std::move(setup)](platform::App& running) -> base::Status {
    g_app = running;
    if (auto status = setup(running); !status.ok()) return status;
    // Deferred to an idle source, so the tests start once the hook has returned and the main loop
    // is running.
    g_idle_add(run_suite, nullptr);
    return {};
  });
  auto built =
      std::move(builder).value().build(context::build_app_context(context::compiled_pages()));
  if (!built.ok()) {
    std::fprintf(stderr, "app: %s\n", built.error().c_str());
    return 1;
  }
  int loop_status = built->run();
  g_app.reset();
  // A nonzero exit from the loop takes precedence over the test results.
  return loop_status != 0 ? loop_status : g_status;
}

platform::App& app() {
  return *g_app;
}

base::Status open_main_window(platform::App& app, std::string init_script) {
  platform::WindowBuilder main(app, std::string(velmora::kMainWindowLabel),
                               platform::LocalPath{"index.html"});
  main.title(std::string(velmora::kProductName)).inner_size(800, 600);
  // An empty script means no initialization script is set.
  if (!init_script.empty()) main.initialization_script(std::move(init_script));
  auto built = std::move(main).build();
  // Only a build error is reported. The window is not waited for.
  if (!built.ok()) return base::fail(built.error());
  return {};
}

// Re-checks done() once more at the deadline, so a condition met during the last iteration still
// counts. Example: 10 seconds of waiting is roughly 500 iterations of at most 20 ms each when no
// events arrive.
bool wait_until(const std::function<bool()>& done, double seconds) {
  auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (Clock::now() >= deadline) return done();
    // Blocks at most until the next source is due; the timeout source bounds a quiet loop.
    bool fired = false;
    // fired lives on this stack frame. A timeout that has not run is removed below, so it never
    // writes to the flag after this frame is gone.
    guint tick = g_timeout_add(
        20,
        [](gpointer flag) {
          *static_cast<bool*>(flag) = true;
          return G_SOURCE_REMOVE;
        },
        &fired);
    // Blocks until at least one source dispatches, and the 20 ms timeout is always one.
    g_main_context_iteration(nullptr, TRUE);
    if (!fired) g_source_remove(tick);
  }
  return true;
}

void settle(double seconds) {
  auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  // The extra second keeps wait_until's own deadline from cutting the pause short.
  wait_until([&] { return Clock::now() >= deadline; }, seconds + 1);
}

namespace {

struct CommandState {
  bool done = false;
  Command result;
  GSubprocess* process = nullptr;
};

// holder was allocated by run() and is deleted here, so the state outlives run() even if run() has
// already returned after a timeout.
void on_communicated(GObject* source, GAsyncResult* result, gpointer data) {
  auto* holder = static_cast<std::shared_ptr<CommandState>*>(data);
  auto& state = **holder;
  gchar* out = nullptr;
  gchar* err = nullptr;
  GError* error = nullptr;
  bool finished =
      g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &out, &err, &error);
  state.result.out = out != nullptr ? out : "";
  // When there is no stderr text the GError message is used, so a failed communicate still
  // explains itself.
  state.result.err = err != nullptr ? err : (error != nullptr ? error->message : "");
  // Both conditions are required: the pipes finished and the process exited with status 0.
  state.result.ok = finished && g_subprocess_get_successful(G_SUBPROCESS(source));
  state.done = true;
  g_free(out);
  g_free(err);
  if (error != nullptr) g_error_free(error);
  delete holder;
}

}  // namespace

Command run(std::vector<std::string> argv, double seconds) {
  // The pointers borrow from argv, which stays alive until after the spawn. The list ends with
  // nullptr, as g_subprocess_newv requires.
  std::vector<const char*> args;
  for (const auto& arg : argv) args.push_back(arg.c_str());
  args.push_back(nullptr);
  GError* error = nullptr;
  g_autoptr(GSubprocess) process = g_subprocess_newv(
      args.data(),
      GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE), &error);
  if (process == nullptr) {
    // A spawn failure, such as a program not found on PATH, comes back with ok false and the error
    // text in err.
    Command failed{false, "", error->message};
    g_error_free(error);
    return failed;
  }
  auto state = std::make_shared<CommandState>();
  g_subprocess_communicate_utf8_async(process, nullptr, nullptr, on_communicated,
                                      new std::shared_ptr<CommandState>(state));
  if (!wait_until([&] { return state->done; }, seconds)) {
    g_subprocess_force_exit(process);
    // Gives the callback up to 5 seconds to arrive after the kill, so the output gathered so far
    // is kept.
    wait_until([&] { return state->done; }, 5);
    state->result.ok = false;
    state->result.err += "\n(timed out)";
  }
  return state->result;
}

namespace {

struct EvalState {
  bool done = false;
  std::optional<std::string> value;
};

// Only a string result sets a value. Numbers, objects, undefined or an exception leave it empty.
void on_evaluated(GObject* source, GAsyncResult* result, gpointer data) {
  auto* holder = static_cast<std::shared_ptr<EvalState>*>(data);
  auto& state = **holder;
  GError* error = nullptr;
  g_autoptr(JSCValue) value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (value != nullptr && jsc_value_is_string(value)) {
    g_autofree gchar* text = jsc_value_to_string(value);
    state.value = text;
  }
  if (error != nullptr) g_error_free(error);
  state.done = true;
  delete holder;
}

}  // namespace

// A null view gives nullopt without evaluating anything.
std::optional<std::string> eval(WebKitWebView* view, const std::string& script) {
  if (view == nullptr) return std::nullopt;
  auto state = std::make_shared<EvalState>();
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      on_evaluated, new std::shared_ptr<EvalState>(state));
  // Waits up to 10 seconds. On timeout the result is nullopt, and the state stays alive for the
  // late callback through its heap holder.
  wait_until([&] { return state->done; }, 10);
  return state->value;
}

bool wait_for_local_page(WebKitWebView* view, double seconds) {
  return wait_until(
      [&] {
        // Both checks must hold: the view is not loading, and the script sees the expected local
        // scheme with readyState "complete". An empty string or a failed evaluation counts as not
        // ready.
        return !webkit_web_view_is_loading(view) &&
               eval(view,
                    "location.protocol == 'velmora:' && document.readyState == 'complete' ? "
                    "'ready' : ''") == "ready";
      },
      seconds);
}

LoadCounter::LoadCounter(WebKitWebView* view)
    : view_(platform::GObjectPtr<WebKitWebView>::share(view)) {
  handler_ = g_signal_connect(view_.get(), "load-changed", G_CALLBACK(on_load_changed), this);
}

LoadCounter::~LoadCounter() {
  g_signal_handler_disconnect(view_.get(), handler_);
}

void LoadCounter::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // Other load events, such as started or committed, are not counted.
  if (event == WEBKIT_LOAD_FINISHED) ++static_cast<LoadCounter*>(self)->finished_;
}

GtkWidget* menu_bar_of(GtkWindow* window) {
  GtkWidget* found = nullptr;
  // forall also visits internal children, where the menu bar sits. If there are several, the last
  // one found is returned.
  gtk_container_forall(
      GTK_CONTAINER(window),
      [](GtkWidget* child, gpointer data) {
        if (GTK_IS_MENU_BAR(child)) *static_cast<GtkWidget**>(data) = child;
      },
      &found);
  return found;
}

unsigned long x_window(GtkWidget* widget) {
  GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(widget));
  // Gives 0 while the toplevel is not realized.
  return window != nullptr ? gdk_x11_window_get_xid(window) : 0;
}

// A widget without a GdkWindow gives an all-zero rect. Otherwise the result is the toplevel's root
// origin plus the widget's offset inside the toplevel. Example: origin (100, 50) and offset (0,
// 30) give (100, 80), with the size taken from the widget's allocation.
ScreenRect screen_rect(GtkWidget* widget) {
  ScreenRect rect;
  GdkWindow* window = gtk_widget_get_window(widget);
  if (window == nullptr) return rect;
  GtkAllocation allocation;
  gtk_widget_get_allocation(widget, &allocation);
  int origin_x = 0, origin_y = 0;
  gdk_window_get_origin(gtk_widget_get_window(gtk_widget_get_toplevel(widget)), &origin_x,
                        &origin_y);
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(widget, gtk_widget_get_toplevel(widget), 0, 0, &x, &y);
  rect.x = origin_x + x;
  rect.y = origin_y + y;
  rect.width = allocation.width;
  rect.height = allocation.height;
  return rect;
}

}  // namespace menu_tray
