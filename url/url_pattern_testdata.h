// Reads URL Pattern conformance data for the runner and the random-input test.
#pragma once

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

namespace url {

// The data holds lone surrogate escapes, which the API's UTF-8 strings cannot carry; the
// JavaScript bindings turn them into U+FFFD, and so does this.
inline std::string replace_lone_surrogates(const std::string& text) {
  auto surrogate_at = [&](size_t i, unsigned lo, unsigned hi) {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return false;
    unsigned v = std::stoul(text.substr(i + 2, 4), nullptr, 16);
    return v >= lo && v <= hi;
  };
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (surrogate_at(i, 0xD800, 0xDBFF) && surrogate_at(i + 6, 0xDC00, 0xDFFF)) {
      out += text.substr(i, 12);
      i += 11;
    } else if (surrogate_at(i, 0xD800, 0xDFFF)) {
      out += "\\uFFFD";
      i += 5;
    } else {
      out += text.substr(i, 2);
      ++i;
    }
  }
  return out;
}

// The parsed data file, or a discarded value when it cannot be read.
inline nlohmann::json load_pattern_test_data(const std::string& path) {
  std::ifstream file(path);
  if (!file) return nlohmann::json(nlohmann::json::value_t::discarded);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return nlohmann::json::parse(replace_lone_surrogates(text), nullptr, false);
}

}  // namespace url
