// Seeded random and mutated inputs: the parser never crashes, and whatever parses serialises
// to an href that parses back to itself.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "url/url.h"

namespace url {
namespace {

// Path of the URL test data JSON, set in main from the first argument left once gtest has taken
// its own flags; empty when none was given.
std::string g_data_path;

// The built-in inputs plus every input and base of the URL test data.
void load_seed_inputs(std::vector<std::string>& inputs) {
  inputs = {"https://example.com/", "file:///C:/x", "sc:opaque", "http://[::1]:80/a?b#c",
            "blob:https://a/b"};
  // ASSERT_* only returns from this void function, which is why the test wraps the call in
  // ASSERT_NO_FATAL_FAILURE to stop there.
  ASSERT_FALSE(g_data_path.empty()) << "no urltestdata.json given";
  std::ifstream file(g_data_path);
  ASSERT_TRUE(file) << "cannot read " << g_data_path;
  std::stringstream text;
  text << file.rdbuf();
  // With exceptions off, bad JSON yields a discarded value, which fails the is_array check below
  // instead of throwing.
  auto data = nlohmann::json::parse(text.str(), nullptr, false);
  ASSERT_TRUE(data.is_array()) << g_data_path << " is not a JSON array";
  for (const auto& test : data) {
    // Array entries that are not objects are skipped.
    if (!test.is_object()) continue;
    inputs.push_back(test.at("input").get<std::string>());
    // A base that is present but not a string, such as null, adds nothing.
    if (test.contains("base") && test.at("base").is_string()) {
      inputs.push_back(test.at("base").get<std::string>());
    }
  }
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
  // One to four edits per input.
  const int edits = 1 + int(rng() % 4);
  for (int i = 0; i < edits; ++i) {
    // at may equal size(), where only an insert has an effect; the erase and replace branches skip
    // that position.
    const size_t at = input.empty() ? 0 : rng() % (input.size() + 1);
    std::string_view piece = kPieces[rng() % std::size(kPieces)];
    // The rng draws happen in a fixed order, so one seed always yields the same inputs; reordering
    // the draws changes every generated case.
    switch (rng() % 3) {
      case 0:
        input.insert(at, piece);
        break;
      case 1:
        // erase stops at the string's end, so erasing three characters at the last index removes
        // just one.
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
  std::vector<std::string> seeds;
  ASSERT_NO_FATAL_FAILURE(load_seed_inputs(seeds));
  // A fixed seed makes any failure reproduce on every run.
  std::mt19937 rng(20240611);
  const Url base = *parse("https://user:pw@example.org:8080/dir/file?q#f");
  const Url file_base = *parse("file:///C:/dir/file");
  const Url opaque_base = *parse("sc:opaque?q");
  // Each input is parsed with no base, or against a base with credentials and a port, a file URL,
  // or an opaque-path URL.
  const Url* bases[] = {nullptr, &base, &file_base, &opaque_base};

  size_t parsed = 0;
  for (int i = 0; i < 6000; ++i) {
    std::string input = mutate(seeds[rng() % seeds.size()], rng);
    const Url* chosen = bases[rng() % std::size(bases)];
    auto url = parse(input, chosen);
    if (!url) continue;
    ++parsed;
    const std::string href = url->href();
    // The href is reparsed with no base and must serialise to itself, so href is a fixed point of
    // parse.
    auto again = parse(href);
    ASSERT_TRUE(again.ok()) << "input " << input << " gave " << href << ", which fails with "
                            << describe(again.error());
    EXPECT_EQ(again->href(), href) << "input " << input;
  }
  EXPECT_GT(parsed, 1000u);  // the mutations must leave enough parseable inputs to mean something
}

}  // namespace
}  // namespace url

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // InitGoogleTest has already removed its own flags from argv, so argv[1] is the data path.
  if (argc > 1) url::g_data_path = argv[1];
  return RUN_ALL_TESTS();
}
