// The application context: its build, the grant test of one call and a local page lookup.
#include <benchmark/benchmark.h>

#include "context/app_context.h"
#include "context/settings.h"

namespace {

// Each iteration times a full build from the compiled pages; DoNotOptimize keeps the result from
// being discarded.
void BM_BuildAppContext(benchmark::State& state) {
  for (auto _ : state) {
    context::AppContext app = context::build_app_context(context::compiled_pages());
    benchmark::DoNotOptimize(app);
  }
}
BENCHMARK(BM_BuildAppContext)->Unit(benchmark::kMicrosecond);

// A two-block key's 10 grants, tested for a call from the main window.
void match_ten(benchmark::State& state, const context::PageOrigin& origin, std::string_view window,
               size_t expected) {
  const context::AppContext app = context::build_app_context(context::compiled_pages());
  // The table is built once, outside the loop, so only match_grants is timed; at() throws if the
  // key is absent.
  const auto& grants = app.permissions.table.allowed.at("plugin:window|is_visible");
  for (auto _ : state) {
    auto matched = context::match_grants(grants, window, "", origin);
    // A wrong count marks the run as an error rather than timing an unintended path.
    if (matched.size() != expected) state.SkipWithError("unexpected match");
    benchmark::DoNotOptimize(matched);
  }
}

void BM_MatchGrants10_Local(benchmark::State& state) {
  // A local page in the main window is expected to match 2 of the 10 grants.
  match_ten(state, context::PageOrigin::local("velmora://localhost/index.html"), "main", 2);
}
BENCHMARK(BM_MatchGrants10_Local);

void BM_MatchGrants10_RemoteWorkspace(benchmark::State& state) {
  match_ten(state, context::PageOrigin::remote(std::string(velmora::kDefaultWorkspaceUrl) + "/"),
            "main", 2);
}
BENCHMARK(BM_MatchGrants10_RemoteWorkspace);

void BM_MatchGrants10_RemoteRefused(benchmark::State& state) {
  // A remote origin other than the workspace is expected to match none.
  match_ten(state, context::PageOrigin::remote("https://example.com/"), "main", 0);
}
BENCHMARK(BM_MatchGrants10_RemoteRefused);

void BM_MatchGrants10_AboutWindow(benchmark::State& state) {
  // Expected 0, against 2 for a local page in main, so the window name alone changes the outcome
  // in this table.
  match_ten(state, context::PageOrigin::local("velmora://localhost/about.html"), "about", 0);
}
BENCHMARK(BM_MatchGrants10_AboutWindow);

void BM_LookupAboutPage(benchmark::State& state) {
  // The pages are built once; the loop times only the lookup.
  const context::EmbeddedPages pages = context::compiled_pages();
  for (auto _ : state) {
    auto page = pages.lookup("/about.html");
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(BM_LookupAboutPage);

void BM_LookupAbsentPage(benchmark::State& state) {
  const context::EmbeddedPages pages = context::compiled_pages();
  for (auto _ : state) {
    // A near miss of an existing path, timing the not-found case.
    auto page = pages.lookup("/about.htm");
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(BM_LookupAbsentPage);

}  // namespace

// The benchmark library supplies main here.
BENCHMARK_MAIN();
