// Runs a web-platform-tests URL data file against the parser:
//   wpt_url_runner urltestdata|toascii|idna FILE
// Every case that does not pass must be listed below with its reason; any other failure, or a
// listed case that passes, makes the run fail.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"

namespace {

using nlohmann::json;

struct KnownFailure {
  std::string_view input;
  std::string_view reason;
};

// ICU 72 carries Unicode 15.0's IDNA mapping table; the data files follow a newer one.
constexpr std::string_view kUnassignedInIcu = "code point newer than ICU 72's Unicode 15 data";
constexpr std::string_view kRemappedSince151 =
    "mapped or ignored since Unicode 15.1's IDNA table; disallowed in ICU 72's Unicode 15.0 table";
constexpr std::string_view kSharpS =
    "U+1E9E maps to U+00DF since Unicode 15.1; ICU 72's Unicode 15.0 table maps it to \"ss\"";

const std::vector<KnownFailure> kUrlTestDataFailures = {};
// Each entry names the code points that differ between the two tables.
const std::vector<KnownFailure> kToAsciiFailures = {
    {"\u04C0.com", kRemappedSince151},  // U+04C0
    {"\u2183.com", kRemappedSince151},  // U+2183
    {"\u1E9E.com", kSharpS},            // U+1E9E
    {"\u1E9E.foo.com", kSharpS},        // U+1E9E
};
const std::vector<KnownFailure> kIdnaFailures = {
    {"FA\u1E9E.de", kSharpS},  // U+1E9E
    {"FA\u1E9E.DE", kSharpS},  // U+1E9E
    {"\uF951\U0002F868\U0002F874\U0002F91F\U0002F95F\U0002F9BF",
     kRemappedSince151},  // U+2F868 U+2F874 U+2F91F U+2F95F U+2F9BF
    {"=\u0338\u1899>\u0338.\u1109\u1169\u11BE-\u1874\u10A0", kRemappedSince151},    // U+10A0
    {"\u2260\u1899\u226F.\uC1A3-\u1874\u10A0", kRemappedSince151},                  // U+10A0
    {"\U0001E925\U000E016E\uFF0E\u1844\u10AE", kRemappedSince151},                  // U+10AE
    {"\U0001E925\U000E016E.\u1844\u10AE", kRemappedSince151},                       // U+10AE
    {"\U0001E903\U000E016E.\u1844\u10AE", kRemappedSince151},                       // U+10AE
    {"\U0001E903.\u1844\u10AE", kRemappedSince151},                                 // U+10AE
    {"\U0001E903\U000E016E\uFF0E\u1844\u10AE", kRemappedSince151},                  // U+10AE
    {"\U0001E925.\u1844\u10AE", kRemappedSince151},                                 // U+10AE
    {"\u00DF\uFF61\U000102F3\u10AC\u0FB8", kRemappedSince151},                      // U+10AC
    {"\u00DF\u3002\U000102F3\u10AC\u0FB8", kRemappedSince151},                      // U+10AC
    {"SS\u3002\U000102F3\u10AC\u0FB8", kRemappedSince151},                          // U+10AC
    {"Ss\u3002\U000102F3\u10AC\u0FB8", kRemappedSince151},                          // U+10AC
    {"SS.\U000102F3\u10AC\u0FB8", kRemappedSince151},                               // U+10AC
    {"Ss.\U000102F3\u10AC\u0FB8", kRemappedSince151},                               // U+10AC
    {"SS\uFF61\U000102F3\u10AC\u0FB8", kRemappedSince151},                          // U+10AC
    {"Ss\uFF61\U000102F3\u10AC\u0FB8", kRemappedSince151},                          // U+10AC
    {"\u10BA\U000102F8\U000E0104\u3002\U0001D7DD\uD7F6\u103A", kRemappedSince151},  // U+10BA
    {"\u10BA\U000102F8\U000E0104\u30025\uD7F6\u103A", kRemappedSince151},           // U+10BA
    {"\u10BA\U000102F8.5\uD7F6\u103A", kRemappedSince151},                          // U+10BA
    {"\uA846\u3002\u2183\u0FB5\uB1AE-", kRemappedSince151},                         // U+2183
    {"\uA846\u3002\u2183\u0FB5\u1102\u116A\u11C1-", kRemappedSince151},             // U+2183
    {"\u2132\u17D2.=\u0338", kRemappedSince151},                                    // U+2132
    {"\u2132\u17D2.\u2260", kRemappedSince151},                                     // U+2132
    {"\uA9D0\u04C0\u1BAA\u08F6\uFF0E\uB235", kRemappedSince151},                    // U+04C0
    {"\uA9D0\u04C0\u1BAA\u08F6\uFF0E\u1102\u116F\u11BC", kRemappedSince151},        // U+04C0
    {"\uA9D0\u04C0\u1BAA\u08F6.\uB235", kRemappedSince151},                         // U+04C0
    {"\uA9D0\u04C0\u1BAA\u08F6.\u1102\u116F\u11BC", kRemappedSince151},             // U+04C0
    {"\u3002\u3002\u10A3\u226F", kRemappedSince151},                                // U+10A3
    {"\u3002\u3002\u10A3>\u0338", kRemappedSince151},                               // U+10A3
    {"\u06B9\uFF0E\u1873\u115F", kRemappedSince151},                                // U+115F
    {"\u06B9.\u1873\u115F", kRemappedSince151},                                     // U+115F
    {"SS\uAAF6\u18A5.\u22B6\u10C1\u10B6", kRemappedSince151},                       // U+10B6 U+10C1
    {"Ss\uAAF6\u18A5.\u22B6\u10C1\u2D16", kRemappedSince151},                       // U+10C1
    {"\u10BA.\u03A3", kRemappedSince151},                                           // U+10BA
    {"\u10BA.\u03C2", kRemappedSince151},                                           // U+10BA
    {"\u10BA.\u03C3", kRemappedSince151},                                           // U+10BA
    {"\u10A1\u755D.<\u0338", kRemappedSince151},                                    // U+10A1
    {"\u10A1\u755D.\u226E", kRemappedSince151},                                     // U+10A1
    {"\U0001F57C\uFF0E\uFFA0", kRemappedSince151},                                  // U+FFA0
    {"\U0001F57C.\u1160", kRemappedSince151},                                       // U+1160
    {"\u03C2\u10C5\u3002\u075A", kRemappedSince151},                                // U+10C5
    {"\u03A3\u10C5\u3002\u075A", kRemappedSince151},                                // U+10C5
    {"\u03A3\u10C5.\u075A", kRemappedSince151},                                     // U+10C5
    {"\U00010A57.\u10A9\u10B5", kRemappedSince151},                                 // U+10A9 U+10B5
    {"\U00010A57.\u10A9\u2D15", kRemappedSince151},                                 // U+10A9
    {"\U0003293120.\u97F3.\uA8661.", kUnassignedInIcu},                             // U+32931
    {"\u10B5\u3002\u06F0\u226E\u00DF\u0745", kRemappedSince151},                    // U+10B5
    {"\u10B5\u3002\u06F0<\u0338\u00DF\u0745", kRemappedSince151},                   // U+10B5
    {"\u10B5\u3002\u06F0\u226ESS\u0745", kRemappedSince151},                        // U+10B5
    {"\u10B5\u3002\u06F0<\u0338SS\u0745", kRemappedSince151},                       // U+10B5
    {"\u10B5\u3002\u06F0\u226ESs\u0745", kRemappedSince151},                        // U+10B5
    {"\u10B5\u3002\u06F0<\u0338Ss\u0745", kRemappedSince151},                       // U+10B5
    {"\u10B5.\u06F0<\u0338SS\u0745", kRemappedSince151},                            // U+10B5
    {"\u10B5.\u06F0\u226ESS\u0745", kRemappedSince151},                             // U+10B5
    {"\u10B5.\u06F0\u226ESs\u0745", kRemappedSince151},                             // U+10B5
    {"\u10B5.\u06F0<\u0338Ss\u0745", kRemappedSince151},                            // U+10B5
    {"\U00032B9A9\uA369\u17D3.ss", kUnassignedInIcu},                               // U+32B9A
    {"\U00032B9A9\uA369\u17D3.SS", kUnassignedInIcu},                               // U+32B9A
    {"\u10B6\u0366.", kRemappedSince151},                                           // U+10B6
    {"\u08BB.\u10A3\U0001E012", kRemappedSince151},                                 // U+10A3
    {"\u650C\uABED.\u1896-\u10B8", kRemappedSince151},                              // U+10B8
    {"\U0001F0B4\u10AB.\u226E", kRemappedSince151},                                 // U+10AB
    {"\U0001F0B4\u10AB.<\u0338", kRemappedSince151},                                // U+10AB
    {"\U0001D175\u30029\U0001E008\u4B3A1.", kRemappedSince151},                     // U+1D175
    {"\u17B4.\uCB87-", kRemappedSince151},                                          // U+17B4
    {"\u17B4.\u110D\u1170\u11AE-", kRemappedSince151},                              // U+17B4
    {"\u10C1\u10B16\u0318\u3002\u00DF\u1B03", kRemappedSince151},                   // U+10B1 U+10C1
    {"\u10C1\u10B16\u0318\u3002SS\u1B03", kRemappedSince151},                       // U+10B1 U+10C1
    {"\u10C1\u2D116\u0318\u3002Ss\u1B03", kRemappedSince151},                       // U+10C1
    {"\u10C1\u10B16\u0318.SS\u1B03", kRemappedSince151},                            // U+10B1 U+10C1
    {"\u10C1\u2D116\u0318.Ss\u1B03", kRemappedSince151},                            // U+10C1
    {"", "an empty domain fails the URL parser's domain to ASCII; bare UTS #46 gives \"\""},
};

// JSON text may hold lone UTF-16 surrogates; the URL API sees them as U+FFFD, as a scalar-value
// string conversion does.
std::string replace_lone_surrogates(const std::string& text) {
  auto surrogate_at = [&](size_t i, unsigned low, unsigned high) {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return false;
    unsigned value = unsigned(std::stoul(text.substr(i + 2, 4), nullptr, 16));
    return value >= low && value <= high;
  };
  std::string out;
  out.reserve(text.size());
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (!in_string) {
      if (c == '"') in_string = true;
      out.push_back(c);
      continue;
    }
    if (c == '"') {
      in_string = false;
      out.push_back(c);
    } else if (c == '\\' && i + 1 < text.size() && text[i + 1] == 'u') {
      if (surrogate_at(i, 0xD800, 0xDBFF) && surrogate_at(i + 6, 0xDC00, 0xDFFF)) {
        out.append(text, i, 12);
        i += 11;
      } else if (surrogate_at(i, 0xD800, 0xDFFF)) {
        out += "\\uFFFD";
        i += 5;
      } else {
        out.append(text, i, 6);
        i += 5;
      }
    } else if (c == '\\') {
      out.append(text, i, 2);
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

struct Outcome {
  bool pass;
  std::string detail;
};

std::string show(const json& value) {
  return value.is_null() ? "null" : value.dump();
}

Outcome run_parser_case(const json& test) {
  const std::string input = test.at("input").get<std::string>();
  const bool expect_failure = test.value("failure", false);
  std::optional<url::Url> base;
  if (test.contains("base") && !test.at("base").is_null()) {
    auto parsed_base = url::parse(test.at("base").get<std::string>());
    if (!parsed_base) {
      return {expect_failure, "base does not parse"};
    }
    base = std::move(*parsed_base);
  }
  auto result = url::parse(input, base ? &*base : nullptr);
  if (expect_failure) {
    if (!result) return {true, {}};
    return {false, "parsed as " + result->href() + ", expected failure"};
  }
  if (!result) {
    return {false, "failed with \"" + std::string(url::describe(result.error())) + "\""};
  }
  const url::Url& u = *result;
  const std::pair<const char*, std::string> actual[] = {
      {"href", u.href()},         {"origin", u.origin()},    {"protocol", u.protocol()},
      {"username", u.username},   {"password", u.password},  {"host", u.host_string()},
      {"hostname", u.hostname()}, {"port", u.port_string()}, {"pathname", u.pathname()},
      {"search", u.search()},     {"hash", u.hash()},
  };
  std::string detail;
  for (const auto& [name, value] : actual) {
    if (!test.contains(name)) continue;
    std::string expected = test.at(name).get<std::string>();
    if (expected != value) {
      detail += std::string(name) + ": got " + json(value).dump() + ", expected " +
                json(expected).dump() + "; ";
    }
  }
  return {detail.empty(), detail};
}

// Domain cases go through the parser the way a page would: as the host of an https URL.
Outcome run_host_case(const json& test) {
  const std::string input = test.at("input").get<std::string>();
  const json& output = test.at("output");
  if (input.empty()) {
    auto ascii = url::domain_to_ascii(input, false);
    if (output.is_null() ? !ascii : (ascii && *ascii == output.get<std::string>())) return {true};
    return {false, ascii ? "got " + json(*ascii).dump() : "failed"};
  }
  auto result = url::parse("https://" + input + "/x");
  if (output.is_null()) {
    if (!result) return {true, {}};
    return {false, "got host " + json(result->host_string()).dump() + ", expected failure"};
  }
  if (!result) {
    return {false, "failed with \"" + std::string(url::describe(result.error())) + "\", expected " +
                       show(output)};
  }
  const std::string expected = output.get<std::string>();
  if (result->host_string() != expected || result->hostname() != expected ||
      result->pathname() != "/x" || result->href() != "https://" + expected + "/x") {
    return {false, "got " + result->href() + ", expected host " + show(output)};
  }
  return {true, {}};
}

const KnownFailure* find_known(const std::vector<KnownFailure>& known, std::string_view input) {
  for (const KnownFailure& k : known) {
    if (k.input == input) return &k;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: wpt_url_runner urltestdata|toascii|idna FILE\n";
    return 2;
  }
  const std::string_view mode = argv[1];
  std::vector<KnownFailure> known;
  Outcome (*run_case)(const json&) = nullptr;
  if (mode == "urltestdata") {
    known = kUrlTestDataFailures;
    run_case = run_parser_case;
  } else if (mode == "toascii") {
    known = kToAsciiFailures;
    run_case = run_host_case;
  } else if (mode == "idna") {
    known = kIdnaFailures;
    run_case = run_host_case;
  } else {
    std::cerr << "unknown mode " << mode << "\n";
    return 2;
  }

  std::ifstream file(argv[2], std::ios::binary);
  if (!file) {
    std::cerr << "cannot read " << argv[2] << "\n";
    return 2;
  }
  std::stringstream text;
  text << file.rdbuf();
  json data = json::parse(replace_lone_surrogates(text.str()), nullptr, false);
  if (data.is_discarded() || !data.is_array()) {
    std::cerr << argv[2] << " is not a JSON array\n";
    return 2;
  }

  size_t passed = 0, failed = 0, unexpected = 0;
  for (const json& test : data) {
    if (!test.is_object()) continue;
    const std::string input = test.at("input").get<std::string>();
    Outcome outcome = run_case(test);
    const KnownFailure* listed = find_known(known, input);
    if (outcome.pass) {
      ++passed;
      if (listed) {
        ++unexpected;
        std::cout << "UNEXPECTED PASS " << json(input).dump() << " (listed: " << listed->reason
                  << ")\n";
      }
      continue;
    }
    ++failed;
    if (listed) {
      std::cout << "known failure " << json(input).dump() << ": " << listed->reason << "\n";
    } else {
      ++unexpected;
      std::cout << "FAIL " << json(input).dump();
      if (test.contains("base")) std::cout << " base " << show(test.at("base"));
      std::cout << ": " << outcome.detail << "\n";
    }
  }
  std::cout << passed << " passed, " << failed << " failed\n";
  return unexpected == 0 ? 0 : 1;
}
