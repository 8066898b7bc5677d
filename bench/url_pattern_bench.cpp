// Cost of compiling the origin grant patterns at start-up and of matching one address.
#include <benchmark/benchmark.h>

#include "context/grants.h"
#include "url/url_pattern.h"

namespace {

// Each iteration compiles every origin pattern of the grants; items processed counts patterns, so
// the rate is per compile.
void BM_CompileOriginPattern(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& text : context::remote_origin_patterns()) {
      auto p = url::compile_origin_pattern(text);
      benchmark::DoNotOptimize(p);
    }
  }
  state.SetItemsProcessed(state.iterations() * context::remote_origin_patterns().size());
}
BENCHMARK(BM_CompileOriginPattern);

// Patterns are compiled once before timing; any that fails skips the benchmark rather than timing
// a shorter list.
void BM_MatchOriginPatterns(benchmark::State& state) {
  std::vector<url::UrlPattern> patterns;
  for (const std::string& text : context::remote_origin_patterns()) {
    auto p = url::compile_origin_pattern(text);
    if (!p) {
      state.SkipWithError("origin pattern did not compile");
      return;
    }
    patterns.push_back(*p);
  }
  for (auto _ : state) {
    for (const auto& p : patterns) {
      // Tests the address as text, so each match also includes parsing it, unlike
      // BM_MatchParsedUrl.
      bool matched = p.test("https://app.tovarel.com/some/path?x=1");
      benchmark::DoNotOptimize(matched);
    }
  }
  state.SetItemsProcessed(state.iterations() * patterns.size());
}
BENCHMARK(BM_MatchOriginPatterns);

// One parsed workspace address against one origin pattern, as the grant check calls it.
void BM_MatchParsedUrl(benchmark::State& state, std::string_view pattern_text,
                       std::string_view address) {
  // Both are prepared before the loop, so the timing covers only matching an already parsed
  // address.
  auto pattern = url::compile_origin_pattern(pattern_text);
  auto parsed = url::parse(address);
  if (!pattern || !parsed) {
    state.SkipWithError("pattern or address did not compile");
    return;
  }
  for (auto _ : state) {
    bool matched = pattern->test(*parsed);
    benchmark::DoNotOptimize(matched);
  }
}
// Three cases: a wildcard subdomain that matches, an exact host that matches, and a pattern whose
// host differs so the match fails.
BENCHMARK_CAPTURE(BM_MatchParsedUrl, subdomain_match, "https://*.tovarel.com/*",
                  "https://app.tovarel.com/some/path?x=1");
BENCHMARK_CAPTURE(BM_MatchParsedUrl, exact_match, "https://tovarel.com/*", "https://tovarel.com/");
BENCHMARK_CAPTURE(BM_MatchParsedUrl, other_host, "https://*.velmora.app/*",
                  "https://app.tovarel.com/some/path?x=1");

}  // namespace

BENCHMARK_MAIN();
