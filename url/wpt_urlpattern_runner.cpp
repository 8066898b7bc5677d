// Runs the URL Pattern conformance cases of a JSON data file against url::UrlPattern.
// Usage: wpt_urlpattern_runner urlpatterntestdata.json
// Exit status 0 when exactly the cases listed in kKnownFailures fail.
#include <cstdio>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "url/url_pattern.h"
#include "url/url_pattern_testdata.h"

namespace {

using nlohmann::json;

// Cases (index into the data file) that fail, each with its reason.
const std::map<size_t, std::string_view> kKnownFailures = {};

constexpr std::array<std::string_view, url::kComponentCount> kNames = {
    "protocol", "username", "password", "hostname", "port", "pathname", "search", "hash"};

std::optional<url::UrlPatternInit> to_init(const json& j) {
  if (!j.is_object()) return std::nullopt;
  url::UrlPatternInit init;
  auto take = [&](const char* key, std::optional<std::string>& out) {
    if (j.contains(key)) out = j[key].get<std::string>();
  };
  take("protocol", init.protocol);
  take("username", init.username);
  take("password", init.password);
  take("hostname", init.hostname);
  take("port", init.port);
  take("pathname", init.pathname);
  take("search", init.search);
  take("hash", init.hash);
  take("baseURL", init.base_url);
  return init;
}

// The component a JavaScript URL getter would give, without its separator.
std::string base_component(const url::Url& base, size_t i) {
  switch (i) {
    case 0:
      return base.scheme;
    case 1:
      return base.username;
    case 2:
      return base.password;
    case 3:
      return base.hostname();
    case 4:
      return base.port_string();
    case 5:
      return base.pathname();
    case 6:
      return base.query.value_or("");
    default:
      return base.fragment.value_or("");
  }
}

bool listed(const json& c, const char* key, std::string_view name) {
  if (!c.contains(key)) return false;
  for (const auto& v : c[key]) {
    if (v == name) return true;
  }
  return false;
}

// Returns an empty text when the case passes, else what went wrong.
std::string run_case(const json& c) {
  const json& pattern = c["pattern"];
  const bool expect_compile_error = c.contains("expected_obj") && c["expected_obj"] == "error";

  url::UrlPatternOptions options;
  std::optional<std::string> base;
  for (size_t i = 1; i < pattern.size(); ++i) {
    if (pattern[i].is_string()) base = pattern[i].get<std::string>();
    if (pattern[i].is_object()) options.ignore_case = pattern[i].value("ignoreCase", false);
  }
  std::optional<base::Result<url::UrlPattern>> compiled;
  if (pattern.empty() || pattern[0].is_object()) {
    // An init record with a separate base URL cannot be expressed: a type error.
    if (base) return expect_compile_error ? "" : "init with base URL given";
    compiled.emplace(url::UrlPattern::compile(
        to_init(pattern.empty() ? json::object() : pattern[0]).value_or(url::UrlPatternInit{}),
        options));
  } else {
    compiled.emplace(url::UrlPattern::compile(pattern[0].get<std::string>(), base, options));
  }
  if (expect_compile_error) return compiled->ok() ? "compiled, expected an error" : "";
  if (!compiled->ok()) return "compile error: " + compiled->error();
  const url::UrlPattern& p = compiled->value();

  // Components without an expectation: empty when listed, else the pattern's own text, a
  // wildcard after a given earlier component, the base URL's part, or a wildcard.
  std::optional<url::Url> base_for_expectation;
  std::optional<std::string> base_text;
  if (!pattern.empty() && pattern[0].is_object() && pattern[0].contains("baseURL")) {
    base_text = pattern[0]["baseURL"].get<std::string>();
  } else if (pattern.size() > 1 && pattern[1].is_string()) {
    base_text = pattern[1].get<std::string>();
  }
  if (base_text) {
    auto parsed = url::parse(*base_text);
    if (parsed) base_for_expectation = *parsed;
  }
  // Per component, how many of protocol, hostname, port, pathname, search come before it.
  constexpr std::array<size_t, url::kComponentCount> kEarlier = {0, 0, 0, 1, 2, 3, 4, 5};
  constexpr std::array<std::string_view, 5> kOrder = {"protocol", "hostname", "port", "pathname",
                                                      "search"};
  for (size_t i = 0; i < url::kComponentCount; ++i) {
    const char* name = kNames[i].data();
    const bool init_pattern = !pattern.empty() && pattern[0].is_object();
    bool earlier_given = false;
    for (size_t k = 0; init_pattern && k < kEarlier[i]; ++k) {
      earlier_given = earlier_given || pattern[0].contains(kOrder[k]);
    }
    std::string expected;
    if (c.contains("expected_obj") && c["expected_obj"].contains(name)) {
      expected = c["expected_obj"][name].get<std::string>();
    } else if (listed(c, "exactly_empty_components", name)) {
      expected = "";
    } else if (init_pattern && pattern[0].contains(name) &&
               !pattern[0][name].get<std::string>().empty()) {
      expected = pattern[0][name].get<std::string>();
    } else if (earlier_given) {
      expected = "*";
    } else if (base_for_expectation && i != 1 && i != 2) {
      expected = base_component(*base_for_expectation, i);
    } else {
      expected = "*";
    }
    const std::string& actual = p.component(static_cast<url::Component>(i));
    if (actual != expected) {
      return std::string(name) + " is \"" + actual + "\", expected \"" + expected + "\"";
    }
  }

  if (!c.contains("expected_match")) return "";
  const json& inputs = c.contains("inputs") ? c["inputs"] : json::array();
  const json& expected_match = c["expected_match"];
  std::optional<url::UrlPatternResult> result;
  if (inputs.empty() || inputs[0].is_object()) {
    if (inputs.size() > 1) return expected_match == "error" ? "" : "init with base URL given";
    result = p.exec(to_init(inputs.empty() ? json::object() : inputs[0]).value());
  } else {
    std::optional<std::string> input_base;
    if (inputs.size() > 1) input_base = inputs[1].get<std::string>();
    result = p.exec(inputs[0].get<std::string>(), input_base);
    if (p.test(inputs[0].get<std::string>(), input_base) != result.has_value()) {
      return "test() and exec() disagree";
    }
  }
  if (expected_match == "error") return "matched without an error";
  if (expected_match.is_null()) return result ? "matched, expected no match" : "";
  if (!result) return "no match";
  for (size_t i = 0; i < url::kComponentCount; ++i) {
    const char* name = kNames[i].data();
    const url::ComponentResult& actual = result->components[i];
    json expected;
    if (expected_match.contains(name)) {
      expected = expected_match[name];
    } else {
      expected = {{"input", ""}, {"groups", json::object()}};
      if (!listed(c, "exactly_empty_components", name)) expected["groups"]["0"] = "";
    }
    if (actual.input != expected["input"].get<std::string>()) {
      return std::string(name) + " input \"" + actual.input + "\"";
    }
    json groups = json::object();
    for (const auto& [key, value] : actual.groups) {
      groups[key] = value ? json(*value) : json(nullptr);
    }
    if (groups != expected["groups"]) {
      return std::string(name) + " groups " + groups.dump() + ", expected " +
             expected["groups"].dump();
    }
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " urlpatterntestdata.json\n";
    return 2;
  }
  json data = url::load_pattern_test_data(argv[1]);
  if (data.is_discarded() || !data.is_array()) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 2;
  }
  size_t passed = 0, failed = 0, unexpected = 0;
  std::set<size_t> seen_failures;
  for (size_t i = 0; i < data.size(); ++i) {
    std::string problem;
    try {
      problem = run_case(data[i]);
    } catch (const json::exception& e) {
      problem = std::string("malformed case: ") + e.what();
    }
    bool known = kKnownFailures.count(i) > 0;
    if (problem.empty()) {
      ++passed;
      if (known) {
        ++unexpected;
        std::cout << "UNEXPECTED PASS #" << i << ": " << data[i]["pattern"].dump() << "\n";
      }
    } else {
      ++failed;
      if (!known) {
        ++unexpected;
        std::cout << "FAIL #" << i << ": " << data[i]["pattern"].dump() << " inputs "
                  << data[i].value("inputs", json::array()).dump() << ": " << problem << "\n";
      }
    }
  }
  std::cout << passed << " passed, " << failed << " failed\n";
  return unexpected == 0 ? 0 : 1;
}
