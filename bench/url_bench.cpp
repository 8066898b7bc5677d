// Parsing speed of the URL parser over the web-platform-tests parser inputs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "url/url.h"

namespace {

// One test input with the base to parse it against; the base stays empty when the test has none or
// its text fails to parse.
struct Case {
  std::string input;
  std::optional<url::Url> base;
};

// Reads the JSON from the path in the environment variable, else the compiled-in default; parse
// runs with exceptions off, so a missing or malformed file gives a discarded value and an empty
// list.
std::vector<Case> load_cases() {
  std::vector<Case> cases;
  const char* path = std::getenv("VELMORA_URLTESTDATA");
  std::ifstream file(path ? path : VELMORA_DEFAULT_URLTESTDATA);
  std::stringstream text;
  text << file.rdbuf();
  auto data = nlohmann::json::parse(text.str(), nullptr, false);
  if (!data.is_array()) return cases;
  for (const auto& test : data) {
    if (!test.is_object()) continue;
    Case c{test.at("input").get<std::string>(), std::nullopt};
    if (test.contains("base") && test.at("base").is_string()) {
      auto base = url::parse(test.at("base").get<std::string>());
      if (base) c.base = std::move(*base);
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

void BM_ParseUrlTestData(benchmark::State& state) {
  // Static, so the file is read and its bases parsed once, outside the timed loop.
  static const std::vector<Case> cases = load_cases();
  if (cases.empty()) {
    state.SkipWithError("no urltestdata.json");
    return;
  }
  for (auto _ : state) {
    for (const Case& c : cases) {
      auto result = url::parse(c.input, c.base ? &*c.base : nullptr);
      benchmark::DoNotOptimize(result);
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(cases.size()));
  // A rate of iterations times cases per second, inverted by kInvert into the time taken per
  // parse.
  state.counters["ns_per_parse"] =
      benchmark::Counter(double(state.iterations()) * double(cases.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParseUrlTestData);

// One fixed address parsed without a base, for a per-parse cost free of the test file's variety.
void BM_ParseTypicalHref(benchmark::State& state) {
  const std::string input = "https://app.example.com/workspace/doc/42?view=grid&sort=asc#row-7";
  for (auto _ : state) {
    auto result = url::parse(input);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_ParseTypicalHref);

}  // namespace

BENCHMARK_MAIN();
