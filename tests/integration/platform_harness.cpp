/*
 * Test helpers that build a real app from the compiled-in context and drive the GLib default main
 * context by hand instead of through g_application_run. TestApp builds, registers and activates
 * the app. shared_app keeps one TestApp per process inside a gtest Environment, whose TearDown
 * closes its windows, and sends page commands to whichever handler set_command_handler installed
 * last. Window opening and load_html go through wait_loaded, which pumps the loop until WebKit
 * reports the load finished. run_js pumps until its async callback fills a shared outcome, and
 * invoke is run_js with a body that calls the page API's invoke.
 */
#include "tests/integration/platform_harness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>

namespace platform::testing {

context::AppContext test_context() {
  // Process id plus a per-process counter keeps identifiers distinct across calls and across test
  // processes; the second call in process 4242 appends ".test4242n2".
  static std::atomic<int> counter{0};
  context::AppContext context = context::build_app_context(context::compiled_pages());
  context.config.identifier += ".test" + std::to_string(getpid()) + "n" + std::to_string(++counter);
  return context;
}

bool pump_until(const std::function<bool()>& done, double seconds) {
  // done() is tested before the deadline, so a condition that already holds returns true even with
  // zero seconds.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Non-blocking iteration keeps the deadline checked; when nothing is pending a 1 ms sleep
    // stops the loop spinning the CPU.
    g_main_context_iteration(nullptr, FALSE);
    if (!g_main_context_pending(nullptr)) g_usleep(1000);
  }
  return true;
}

void pump_for(double seconds) {
  // The predicate never holds, so the loop runs for the whole time and the false result is
  // dropped.
  pump_until([] { return false; }, seconds);
}

TestApp::TestApp(CommandHandler handler, const std::function<void(AppBuilder&)>& extra,
                 std::optional<context::AppContext> context) {
  auto builder = AppBuilder::create();
  if (!builder.ok()) ADD_FAILURE() << builder.error();
  if (handler) builder->set_command_handler(std::move(handler));
  if (extra) extra(*builder);
  // An explicit context is moved in; otherwise each app gets a fresh test_context with its own
  // identifier.
  auto built = std::move(*builder).build(context ? std::move(*context) : test_context());
  if (!built.ok()) ADD_FAILURE() << built.error();
  app_ = std::move(built).value();
  GApplication* native = G_APPLICATION(app_->native());
  g_autoptr(GError) error = nullptr;
  // Registered and activated by hand because nothing calls g_application_run; a failed
  // registration is reported, but activation still happens.
  if (!g_application_register(native, nullptr, &error)) {
    ADD_FAILURE() << "register: " << (error ? error->message : "no error text");
  }
  g_application_activate(native);
}

namespace {

// Function-local static, empty until set_command_handler fills it.
CommandHandler& current_handler() {
  static CommandHandler handler;
  return handler;
}

class SharedAppEnvironment : public ::testing::Environment {
 public:
  static std::unique_ptr<TestApp>& app() {
    static std::unique_ptr<TestApp> instance;
    return instance;
  }
  // Closes windows while the app still exists, then destroys it after all tests have run.
  void TearDown() override {
    if (app()) app()->close_all();
    app().reset();
  }
};

}  // namespace

TestApp& shared_app(const std::function<void(AppBuilder&)>& extra) {
  auto& app = SharedAppEnvironment::app();
  // Only the first call builds the app and registers the environment, which gtest then owns; extra
  // passed on later calls is ignored.
  if (!app) {
    ::testing::AddGlobalTestEnvironment(new SharedAppEnvironment);
    app = std::make_unique<TestApp>(
        [](PageCall& call) {
          // Looked up at each page call, so a handler set after the app was built still takes
          // effect; with none set the call is ignored.
          if (current_handler()) current_handler()(call);
        },
        extra);
  }
  return *app;
}

void set_command_handler(CommandHandler handler) {
  current_handler() = std::move(handler);
}

void TestApp::close_all() {
  for (Window& window : app().windows()) (void)window.close();
  // Window closing finishes in the main loop, so the list is polled until it is empty.
  EXPECT_TRUE(pump_until([&] { return app().windows().empty(); }));
}

void wait_loaded(WebKitWebView* view, const std::function<void()>& start_load) {
  bool finished = false;
  // The handler is connected before start_load runs, so the finish event cannot be missed; it is
  // disconnected below before the stack flag it writes goes away.
  gulong id = g_signal_connect(
      view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(data) = true;
      }),
      &finished);
  start_load();
  EXPECT_TRUE(pump_until([&] { return finished; })) << "page did not finish loading";
  g_signal_handler_disconnect(view, id);
}

Window TestApp::open(WindowBuilder builder) {
  auto built = std::move(builder).build();
  EXPECT_TRUE(built.ok()) << (built.ok() ? "" : built.error());
  // Load events arrive from the main loop, so none is missed by waiting after build().
  wait_loaded(built->web_view(), [] {});
  return *built;
}

Window TestApp::open_local(std::string label, std::string path) {
  return open(WindowBuilder(app(), std::move(label), LocalPath{std::move(path)}));
}

Window TestApp::open_html(std::string label, std::string_view html, std::string_view base_url) {
  // Opening about:blank first lets open() wait on a first load that always completes; the html
  // load is then waited on separately.
  Window window = open(WindowBuilder(app(), std::move(label), ExternalUrl{"about:blank"}));
  load_html(window.web_view(), html, base_url);
  return window;
}

void load_html(WebKitWebView* view, std::string_view html, std::string_view base_url) {
  // Copies give NUL-terminated strings for the C API, which string_view does not guarantee.
  std::string text(html), base(base_url);
  wait_loaded(view, [&] { webkit_web_view_load_html(view, text.c_str(), base.c_str()); });
}

namespace {

struct JsOutcome {
  bool done = false;
  nlohmann::json value;
};

// The outcome is shared with the callback, which may come after the caller stopped waiting.
void on_js_done(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes ownership of the heap shared_ptr made in run_js and frees it on return; the outcome
  // itself lives on if run_js has already stopped waiting.
  std::unique_ptr<std::shared_ptr<JsOutcome>> holder(
      static_cast<std::shared_ptr<JsOutcome>*>(data));
  JsOutcome& outcome = **holder;
  g_autoptr(GError) error = nullptr;
  g_autoptr(JSCValue) value = webkit_web_view_call_async_javascript_function_finish(
      WEBKIT_WEB_VIEW(source), result, &error);
  if (value == nullptr) {
    // A failed call takes the same {"thrown": text} shape as the wrapper's catch.
    outcome.value = {{"thrown", error ? error->message : "?"}};
  } else if (jsc_value_is_undefined(value)) {
    outcome.value = nullptr;
  } else {
    g_autofree char* json = jsc_value_to_json(value, 0);
    // Parsing without exceptions yields a discarded value for bad JSON; a null string gives JSON
    // null.
    outcome.value = json ? nlohmann::json::parse(json, nullptr, false) : nlohmann::json();
  }
  outcome.done = true;
}

}  // namespace

nlohmann::json run_js(WebKitWebView* view, std::string_view body, const char* world) {
  auto outcome = std::make_shared<JsOutcome>();
  // The body "return 1+1;" becomes an awaited async arrow returning 2; a throw inside it comes
  // back as {thrown: "Error: …"} instead of rejecting.
  std::string wrapped = "try { return await (async () => {" + std::string(body) +
                        "})(); } catch (e) { return {thrown: String(e)}; }";
  webkit_web_view_call_async_javascript_function(view, wrapped.c_str(), -1, nullptr, world, nullptr,
                                                 nullptr, on_js_done,
                                                 new std::shared_ptr<JsOutcome>(outcome));
  // Allows up to 120 seconds; on timeout the outcome's still-null value is returned.
  EXPECT_TRUE(pump_until([&] { return outcome->done; }, 120)) << "script did not settle: " << body;
  return outcome->value;
}

nlohmann::json invoke(WebKitWebView* view, std::string_view command, std::string_view args_js) {
  // The command is dumped as JSON so it arrives as a quoted JS string literal, while args_js is
  // pasted in raw as a JS expression.
  std::string body = "try { return {ok: await window.__VELMORA__.core.invoke(" +
                     nlohmann::json(std::string(command)).dump() + ", " + std::string(args_js) +
                     ")}; } catch (e) { return {error: e}; }";
  return run_js(view, body);
}

}  // namespace platform::testing
