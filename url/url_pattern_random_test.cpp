// Bounded random inputs: mutated pattern strings from the conformance data are compiled and
// matched against mutated URLs. Nothing may crash or trip a sanitizer; errors are fine.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

#include "url/url_pattern.h"
#include "url/url_pattern_testdata.h"

namespace url {
namespace {

std::string g_data_path;

// Walks the "pattern" and "inputs" of each test case and collects every string at any depth as a
// mutation seed.
std::vector<std::string> collect_strings(const nlohmann::json& j) {
  std::vector<std::string> out;
  auto walk = [&](auto& self, const nlohmann::json& v) -> void {
    if (v.is_string()) {
      out.push_back(v.get<std::string>());
    } else if (v.is_structured()) {
      for (const auto& item : v) self(self, item);
    }
  };
  for (const auto& c : j) {
    if (c.is_object()) {
      if (c.contains("pattern")) walk(walk, c["pattern"]);
      if (c.contains("inputs")) walk(walk, c["inputs"]);
    }
  }
  return out;
}

std::string mutate(std::string s, std::mt19937& rng, const std::vector<std::string>& pool) {
  // Pattern syntax, URL delimiters and some non-ASCII bytes.
  static constexpr std::string_view kSpecial = ":*?+(){}[]\\/#@.%-\xC3\xA9\x80\xFF";
  std::uniform_int_distribution<int> op(0, 5);
  int rounds = std::uniform_int_distribution<int>(1, 4)(rng);
  for (int r = 0; r < rounds; ++r) {
    // at may equal s.size(), so inserts can append; erase and overwrite check the position first.
    size_t at = s.empty() ? 0 : std::uniform_int_distribution<size_t>(0, s.size())(rng);
    char special = kSpecial[std::uniform_int_distribution<size_t>(0, kSpecial.size() - 1)(rng)];
    switch (op(rng)) {
      case 0:
        s.insert(at, 1, special);
        break;
      case 1:
        if (at < s.size()) s.erase(at, 1);
        break;
      case 2:
        if (at < s.size()) s[at] = special;
        break;
      case 3:
        s.insert(at, pool[std::uniform_int_distribution<size_t>(0, pool.size() - 1)(rng)]);
        break;
      case 4:
        // Truncation at 0 can leave an empty string, which the later rounds still handle.
        s = s.substr(0, at);
        break;
      default:
        s.insert(at, 1, static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng)));
    }
  }
  return s;
}

TEST(UrlPatternRandom, MutatedPatternsAndUrlsNeitherCrashNorLeak) {
  auto data = load_pattern_test_data(g_data_path);
  ASSERT_FALSE(data.is_discarded()) << "cannot read " << g_data_path;
  std::vector<std::string> pool = collect_strings(data);
  ASSERT_FALSE(pool.empty());
  // A URL with protocol, host, path and search keeps full URLs in the pool.
  pool.push_back("https://app.tovarel.com/some/path?x=1");

  std::mt19937 rng(20240611);  // fixed seed: a failure can be replayed
  std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
  size_t compiled = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string text = mutate(pool[pick(rng)], rng, pool);
    std::optional<std::string_view> base;
    if (i % 3 == 0) base = "https://example.com/base/";
    // Every fifth case builds an origin pattern; the rest alternate ignore_case and use a base URL
    // every third case.
    auto p = i % 5 == 0 ? compile_origin_pattern(text)
                        : UrlPattern::compile(text, base, {.ignore_case = i % 2 == 0});
    if (!p) continue;
    ++compiled;
    for (int k = 0; k < 4; ++k) {
      std::string input = mutate(pool[pick(rng)], rng, pool);
      (void)p->test(input);
      auto r = p->exec(input, "https://example.com/");
      if (r) {
        for (const auto& c : r->components) {
          for (const auto& [name, value] : c.groups) {
            if (value) {
              // Each captured group must be a substring of the component input it came from.
              EXPECT_NE(c.input.find(*value), std::string::npos) << text << " " << name;
            }
          }
        }
      }
      UrlPatternInit init;
      init.pathname = input;
      // Also matches an init record whose pathname is the raw mutated text.
      init.hostname = mutate("example.com", rng, pool);
      (void)p->exec(init);
    }
  }
  // The mutations must leave enough valid patterns for matching to be exercised.
  EXPECT_GT(compiled, 300u);
}

}  // namespace
}  // namespace url

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // An optional first argument gives the path of the conformance data.
  if (argc > 1) url::g_data_path = argv[1];
  return RUN_ALL_TESTS();
}
