// The page bridge's round trip (page -> our script world -> native handler -> back) against
// the engine's bare round trip (a main-world script message handler with reply), in one run.
// Each iteration is a batch of 100 calls timed inside the page: one after the other
// ("sequential"), or all started at once ("in_flight").
//
//   tests/env/with-desktop build/release/bench/bridge_bench
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "context/app_context.h"
#include "platform/bridge/page_call.h"
#include "platform/runtime/app.h"
#include "platform/window/window.h"

namespace {

// Calls per timed batch; also the factor that turns iterations into items processed.
constexpr int kBatch = 100;

// Blocks on the default GLib main context one event at a time until a callback flips the flag, so
// this thread drives the engine's asynchronous replies itself.
void pump_until(const bool& done) {
  while (!done) g_main_context_iteration(nullptr, TRUE);
}

// Runs body as an async function in the page and gives its number result (or -1).
double run_js(WebKitWebView* view, const std::string& body) {
  // The callback writes into this stack object. run_js does not return before done is set, so the
  // pointer outlives every use.
  struct Outcome {
    bool done = false;
    double value = -1;
  } outcome;
  // The body runs as an async function whose promise the engine awaits. An error or a non-number
  // result leaves -1, which run_batches treats as a failed batch.
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        g_autoptr(GError) error = nullptr;
        g_autoptr(JSCValue) value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        if (value != nullptr && jsc_value_is_number(value)) out->value = jsc_value_to_double(value);
        out->done = true;
      },
      &outcome);
  pump_until(outcome.done);
  return outcome.value;
}

void wait_loaded(WebKitWebView* view) {
  bool loaded = false;
  // The handler is removed again once the load finishes, since loaded is a local whose address it
  // holds.
  gulong id = g_signal_connect(
      view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(data) = true;
      }),
      &loaded);
  pump_until(loaded);
  g_signal_handler_disconnect(view, id);
}

// A batch of calls, timed in the page; call(i) is an expression giving a promise.
std::string batch(const std::string& call, bool in_flight) {
  // In flight, all 100 promises are started before any is awaited; sequential awaits each before
  // the next. Time comes from performance.now inside the page, so the native run_js round trip is
  // not counted.
  std::string loop =
      in_flight ? "const all = []; for (let i = 0; i < " + std::to_string(kBatch) +
                      "; i++) all.push(" + call + "); await Promise.all(all);"
                : "for (let i = 0; i < " + std::to_string(kBatch) + "; i++) await " + call + ";";
  return "const start = performance.now(); " + loop + " return performance.now() - start;";
}

// Held in a static so that the benchmark functions, which get only a State, reach the views built
// once in main.
struct Fixture {
  std::optional<platform::App> app;
  WebKitWebView* bridge_view = nullptr;
  WebKitWebView* raw_view = nullptr;
  GtkWidget* raw_window = nullptr;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

gboolean on_raw_message(WebKitUserContentManager*, JSCValue* message,
                        WebKitScriptMessageReply* reply, gpointer) {
  // The bare engine's echo: the same string straight back.
  webkit_script_message_reply_return_value(reply, message);
  return TRUE;
}

bool set_up() {
  auto builder = platform::AppBuilder::create();
  if (!builder.ok()) return false;
  // Only "echo" is answered. Its JSON payload is re-serialized and sent back as the success value,
  // mirroring the raw handler.
  builder->set_command_handler([](platform::PageCall& call) {
    if (call.command() != "echo") return;
    call.reply(platform::CommandReply::success(std::get<nlohmann::json>(call.payload()).dump()));
  });
  context::AppContext context = context::build_app_context(context::compiled_pages());
  // The bench app gets its own identifier, distinct from the app's.
  context.config.identifier += ".bench";
  auto app = std::move(*builder).build(std::move(context));
  if (!app.ok()) return false;
  Fixture& f = fixture();
  f.app = std::move(app).value();
  GApplication* native = G_APPLICATION(f.app->native());
  // Activation is attempted only after registration succeeds; a failed registration aborts set-up.
  if (!g_application_register(native, nullptr, nullptr)) return false;
  g_application_activate(native);

  // The bridge side is a real app window on the local index page; its web view is driven directly
  // by run_js.
  auto window = platform::WindowBuilder(*f.app, "main", platform::LocalPath{"index.html"}).build();
  if (!window.ok()) return false;
  f.bridge_view = window->web_view();
  wait_loaded(f.bridge_view);

  // The baseline: a plain web view in the same kind of sandboxed context, same page.
  g_autoptr(WebKitWebContext) web_context = webkit_web_context_new_ephemeral();
  webkit_web_context_set_sandbox_enabled(web_context, TRUE);
  g_autoptr(WebKitUserContentManager) manager = webkit_user_content_manager_new();
  // The signal detail "raw" matches the handler name registered next. Its reply echoes the JSON
  // text, which the page's .then(JSON.parse) turns back into an object.
  g_signal_connect(manager, "script-message-with-reply-received::raw", G_CALLBACK(on_raw_message),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "raw", nullptr);
  f.raw_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                            "user-content-manager", manager, nullptr));
  f.raw_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(f.raw_window), GTK_WIDGET(f.raw_view));
  gtk_widget_show_all(f.raw_window);
  // The .invalid base URI only gives the page an https origin; nothing is fetched from it.
  webkit_web_view_load_html(f.raw_view, "<!doctype html><title>raw</title>",
                            "https://bench.invalid/");
  wait_loaded(f.raw_view);
  return true;
}

// With UseManualTime, the figure reported is what SetIterationTime receives: the page's own
// milliseconds, converted to seconds.
void run_batches(benchmark::State& state, WebKitWebView* view, const std::string& script) {
  for (auto _ : state) {
    double ms = run_js(view, script);
    if (ms < 0) {
      state.SkipWithError("the page's batch failed");
      return;
    }
    state.SetIterationTime(ms / 1000.0);
  }
  // Counting 100 items per iteration makes the reported rate per call rather than per batch.
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// Both sides send the same object: the bridge passes it to invoke as an object, the raw side as
// JSON text.
const std::string kBridgeCall = "__VELMORA__.core.invoke('echo', {n: i, text: 'round trip'})";
const std::string kRawCall =
    "window.webkit.messageHandlers.raw.postMessage(JSON.stringify({n: i, text: 'round trip'}))"
    ".then(JSON.parse)";

void BM_Bridge_Sequential(benchmark::State& state) {
  run_batches(state, fixture().bridge_view, batch(kBridgeCall, false));
}
void BM_Raw_Sequential(benchmark::State& state) {
  run_batches(state, fixture().raw_view, batch(kRawCall, false));
}
void BM_Bridge_InFlight(benchmark::State& state) {
  run_batches(state, fixture().bridge_view, batch(kBridgeCall, true));
}
void BM_Raw_InFlight(benchmark::State& state) {
  run_batches(state, fixture().raw_view, batch(kRawCall, true));
}

// Each case runs for at least 2 seconds, raw before bridge, sequential before in flight.
BENCHMARK(BM_Raw_Sequential)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Bridge_Sequential)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Raw_InFlight)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Bridge_InFlight)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Set-up comes after Initialize, which has already taken the benchmark flags out of argv.
  if (!set_up()) {
    std::fputs("bridge_bench: could not set up the app and its windows\n", stderr);
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The raw window is destroyed before the app is reset.
  gtk_widget_destroy(fixture().raw_window);
  fixture().app.reset();
  return 0;
}
