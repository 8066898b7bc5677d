// A real App for integration tests: the compiled-in AppContext under a test identifier,
// registered and activated without g_application_run so a test can drive the main loop.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "context/app_context.h"
#include "platform/bridge/page_call.h"
#include "platform/runtime/app.h"
#include "platform/window/window.h"

namespace platform::testing {

// The compiled-in context with an identifier of its own per call, so that apps of one test
// binary never meet as instances of each other.
context::AppContext test_context();

// Iterates the default main context until done() holds or seconds pass; gives done().
bool pump_until(const std::function<bool()>& done, double seconds = 15);
void pump_for(double seconds);

// One app per test process: GApplication does not take a second registration in a process
// well. Tests share it; each closes the windows it opened.
class TestApp {
 public:
  // Builds, registers and activates the app; extra adds registrations to the builder.
  explicit TestApp(CommandHandler handler = {}, const std::function<void(AppBuilder&)>& extra = {},
                   std::optional<context::AppContext> context = {});
  App& app() { return *app_; }

  // Builds a window and waits until its first page finished loading.
  Window open(WindowBuilder builder);
  Window open_local(std::string label, std::string path);
  // A window whose page is html served as if from base_url (no network needed).
  Window open_html(std::string label, std::string_view html, std::string_view base_url);
  // Closes every window and waits until they are gone.
  void close_all();

 private:
  std::optional<App> app_;
};

// The process's app, built on first use; its page-command handler calls the one set here.
// extra adds registrations to the builder when this call builds the app.
TestApp& shared_app(const std::function<void(AppBuilder&)>& extra = {});
void set_command_handler(CommandHandler handler);

// Replaces the page of view with html at base_url and waits for it to load.
void load_html(WebKitWebView* view, std::string_view html, std::string_view base_url);
void wait_loaded(WebKitWebView* view, const std::function<void()>& start_load);

// Runs body as an async function in the page's main world (or world) and gives its value as
// JSON; a thrown or rejected value comes back as {"thrown": text}.
nlohmann::json run_js(WebKitWebView* view, std::string_view body, const char* world = nullptr);

// Invokes a command through the page API and gives {"ok": value} or {"error": reason}.
nlohmann::json invoke(WebKitWebView* view, std::string_view command, std::string_view args_js);

}  // namespace platform::testing
