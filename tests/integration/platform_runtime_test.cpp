// The application runtime in fresh processes (each scenario runs in a child of its own):
// the event loop's exit status, the setup hook, quitting and a second launch.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "tests/integration/platform_harness.h"

namespace platform::testing {
namespace {

// Exit codes 90 and 91 differ from the scenarios' 40–42 and 99, so a failed death test shows which
// step ended the child.
App build_app(AppBuilder builder, std::string identifier = {}) {
  context::AppContext context = test_context();
  // A given identifier replaces the unique test one, so a second launch can reach the first's
  // running instance.
  if (!identifier.empty()) context.config.identifier = std::move(identifier);
  auto app = std::move(builder).build(std::move(context));
  if (!app.ok()) {
    std::fprintf(stderr, "build: %s\n", app.error().c_str());
    std::exit(90);
  }
  return std::move(app).value();
}

AppBuilder new_builder() {
  auto builder = AppBuilder::create();
  if (!builder.ok()) std::exit(91);
  return std::move(builder).value();
}

// Closes the window once its page has loaded.
void close_when_loaded(Window window) {
  // Never disconnected: every finished load closes the view's toplevel window.
  g_signal_connect(window.web_view(), "load-changed",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer) {
                     if (event == WEBKIT_LOAD_FINISHED) {
                       gtk_window_close(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view))));
                     }
                   }),
                   nullptr);
}

TEST(RuntimeDeathTest, TheAppEndsWhenItsLastWindowCloses) {
  EXPECT_EXIT(
      {
        int setups = 0;
        AppBuilder builder = new_builder();
        builder.set_setup_hook([&](App& app) -> base::Status {
          // Counted so the exit code also proves setup ran exactly once.
          ++setups;
          auto window = WindowBuilder(app, "main", LocalPath{"index.html"}).build();
          if (!window.ok()) return base::fail(window.error());
          // Closing the only window after its load should end run(), making the exit code 40 plus
          // run's status.
          close_when_loaded(*window);
          return {};
        });
        App app = build_app(std::move(builder));
        int status = app.run();
        std::exit(setups == 1 ? 40 + status : 99);
      },
      ::testing::ExitedWithCode(40), "");
}

TEST(RuntimeDeathTest, SetupErrorsAbortWithTheirText) {
  EXPECT_DEATH(
      {
        AppBuilder builder = new_builder();
        builder.set_setup_hook([](App&) -> base::Status { return base::fail("no menu today"); });
        build_app(std::move(builder)).run();
        std::exit(0);
      },
      "Failed to setup app: error encountered during setup hook: no menu today");
}

TEST(RuntimeDeathTest, QuitFromAnotherThreadEndsTheLoopWithWindowsOpen) {
  EXPECT_EXIT(
      {
        std::thread worker;
        AppBuilder builder = new_builder();
        builder.set_setup_hook([&](App& app) -> base::Status {
          auto window = WindowBuilder(app, "main", LocalPath{"index.html"}).build();
          if (!window.ok()) return base::fail(window.error());
          // The quit is posted to the main thread from another thread while the window is still
          // open; a run() status of 0 maps to 41.
          worker = std::thread([app] { app.run_on_main_thread([app] { app.quit(); }); });
          return {};
        });
        App app = build_app(std::move(builder));
        int status = app.run();
        worker.join();
        std::exit(status == 0 ? 41 : 99);
      },
      ::testing::ExitedWithCode(41), "");
}

constexpr const char* kSecondInstanceVariable = "VELMORA_SECOND_INSTANCE_ID";

// Run by the scenario below as a second launch of the same application.
TEST(SecondInstance, ForwardsItsActivation) {
  const char* identifier = std::getenv(kSecondInstanceVariable);
  // Skipped in ordinary runs; only the spawned child has the variable set.
  if (identifier == nullptr) GTEST_SKIP() << "only as a second launch";
  AppBuilder builder = new_builder();
  // If this setup ran, the child would abort with its text; the parent needs the child's status to
  // be 0.
  builder.set_setup_hook([](App&) -> base::Status { return base::fail("a second setup"); });
  std::exit(build_app(std::move(builder), identifier).run() == 0 ? 0 : 1);
}

TEST(RuntimeDeathTest, ASecondLaunchActivatesTheRunningInstance) {
  EXPECT_EXIT(
      {
        int setups = 0;
        int activations = 0;
        std::atomic<int> second_status{-1};
        AppBuilder builder = new_builder();
        builder.set_setup_hook([&](App& app) -> base::Status {
          ++setups;
          auto window = WindowBuilder(app, "main", LocalPath{"index.html"}).build();
          if (!window.ok()) return base::fail(window.error());
          // The child inherits this environment, so it builds its app under the parent's
          // identifier.
          std::string id = app.context().config.identifier;
          g_setenv(kSecondInstanceVariable, id.c_str(), TRUE);
          const char* argv[] = {"/proc/self/exe", "--gtest_filter=SecondInstance.*", nullptr};
          GPid pid = 0;
          // Not reaping the child lets the child watch collect its wait status; 0 means it exited
          // with code 0.
          if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DO_NOT_REAP_CHILD,
                             nullptr, nullptr, &pid, nullptr)) {
            return base::fail("spawn");
          }
          g_child_watch_add(
              pid,
              +[](GPid, int status, gpointer data) {
                *static_cast<std::atomic<int>*>(data) = status;
              },
              &second_status);
          return {};
        });
        App app = build_app(std::move(builder));
        g_signal_connect(app.native(), "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
                           ++*static_cast<int*>(data);
                         }),
                         &activations);
        // End the run once the second launch is done.
        std::thread([&] {
          // Polls up to 600 × 50 ms, 30 s, then quits either way; the status is atomic because the
          // main thread writes it.
          for (int i = 0; i < 600 && second_status == -1; ++i) g_usleep(50000);
          app.run_on_main_thread([app] { app.quit(); });
        }).detach();
        app.run();
        bool ok = setups == 1 && activations == 2 && second_status == 0;
        std::exit(ok ? 42 : 99);
      },
      ::testing::ExitedWithCode(42), "");
}

}  // namespace
}  // namespace platform::testing
