// Seeded random and mutated inputs: the parser never crashes, and whatever parses serialises
// to an href that parses back to itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "url/url.h"

namespace url {
namespace {

std::vector<std::string> seed_inputs() {
  std::vector<std::string> inputs = {"https://example.com/", "file:///C:/x", "sc:opaque",
                                     "http://[::1]:80/a?b#c", "blob:https://a/b"};
  const char* source = std::getenv("VELMORA_SOURCE_DIR");
  if (source == nullptr) return inputs;
  std::ifstream file(std::string(source) + "/../shared/testdata/url/urltestdata.json");
  std::stringstream text;
  text << file.rdbuf();
  auto data = nlohmann::json::parse(text.str(), nullptr, false);
  if (!data.is_array()) return inputs;
  for (const auto& test : data) {
    if (!test.is_object()) continue;
    inputs.push_back(test.at("input").get<std::string>());
    if (test.contains("base") && test.at("base").is_string()) {
      inputs.push_back(test.at("base").get<std::string>());
    }
  }
  return inputs;
}

// Characters that steer the state machine, plus non-ASCII and ill-formed UTF-8.
const std::string_view kPieces[] = {
    "/",     "\\",        ":",
    "@",     "[",         "]",
    "%",     "%2e",       "%2E%2e",
    ".",     "..",        "?",
    "#",     " ",         "\t",
    "\x01",  "0x",        "1",
    "255",   "::",        "a",
    "Z",     "|",         "C:",
    "xn--",  "\xC3\x9F",  "\xE2\x80\x8C",
    "\xFF",  "\xE2\x82",  "\xEF\xBC\x8E",
    "http:", "file:",     "sc:",
    "//",    "localhost", "^",
    "'",     "\"",        "<",
};

std::string mutate(std::string input, std::mt19937& rng) {
  const int edits = 1 + int(rng() % 4);
  for (int i = 0; i < edits; ++i) {
    const size_t at = input.empty() ? 0 : rng() % (input.size() + 1);
    std::string_view piece = kPieces[rng() % std::size(kPieces)];
    switch (rng() % 3) {
      case 0:
        input.insert(at, piece);
        break;
      case 1:
        if (at < input.size()) input.erase(at, 1 + rng() % 3);
        break;
      default:
        if (at < input.size()) input.replace(at, 1, piece);
        break;
    }
  }
  return input;
}

TEST(UrlRandomInputTest, ParsedUrlsSerialiseToAFixedPoint) {
  const std::vector<std::string> seeds = seed_inputs();
  std::mt19937 rng(20240611);
  const Url base = *parse("https://user:pw@example.org:8080/dir/file?q#f");
  const Url file_base = *parse("file:///C:/dir/file");
  const Url opaque_base = *parse("sc:opaque?q");
  const Url* bases[] = {nullptr, &base, &file_base, &opaque_base};

  size_t parsed = 0;
  for (int i = 0; i < 6000; ++i) {
    std::string input = mutate(seeds[rng() % seeds.size()], rng);
    const Url* chosen = bases[rng() % std::size(bases)];
    auto url = parse(input, chosen);
    if (!url) continue;
    ++parsed;
    const std::string href = url->href();
    auto again = parse(href);
    ASSERT_TRUE(again.ok()) << "input " << input << " gave " << href << ", which fails with "
                            << describe(again.error());
    EXPECT_EQ(again->href(), href) << "input " << input;
  }
  EXPECT_GT(parsed, 1000u);  // the mutations must leave enough parseable inputs to mean something
}

}  // namespace
}  // namespace url
