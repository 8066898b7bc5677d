// The input as a pattern (constructor string, origin grant) matched against a few URLs, and as
// a URL matched against the origin grants of the maker's and the product's domains. Compiling
// and matching either succeed or fail as values; test, exec and matching a parsed URL agree.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"
#include "url/url_pattern.h"

namespace {

constexpr std::string_view kUrls[] = {
    "https://app.tovarel.com/workspace/42?tab=files#top",
    "https://tovarel.com/",
    "http://user:pw@[::1]:8080/a/b.html?q",
    "file:///home/user/notes.txt",
    "sc:opaque?x#y",
    "https://xn--nxasmq6b.velmora.app/%E2%82%AC/",
};

constexpr std::string_view kOriginGrants[] = {
    "https://*.tovarel.com/*",
    "https://tovarel.com/*",
    "https://*.velmora.app/*",
    "https://velmora.app/*",
};

[[noreturn]] void report(std::string_view what, std::string_view pattern, std::string_view url) {
  std::fprintf(stderr, "%.*s\n pattern: \"%.*s\"\n url:     \"%.*s\"\n", int(what.size()),
               what.data(), int(pattern.size()), pattern.data(), int(url.size()), url.data());
  std::abort();
}

// Matching the text, the parsed URL and exec all give the same answer.
void check_match(const url::UrlPattern& pattern, std::string_view pattern_text,
                 std::string_view input) {
  const bool matched = pattern.test(input);
  if (pattern.exec(input).has_value() != matched)
    report("exec and test differ", pattern_text, input);
  if (auto parsed = url::parse(input); parsed.ok() && pattern.test(*parsed) != matched) {
    report("matching the parsed URL differs from matching its text", pattern_text, input);
  }
}

const std::vector<url::UrlPattern>& origin_grants() {
  static const std::vector<url::UrlPattern> compiled = [] {
    std::vector<url::UrlPattern> out;
    for (std::string_view grant : kOriginGrants) {
      auto pattern = url::compile_origin_pattern(grant);
      if (!pattern.ok()) report("origin grant does not compile", grant, "");
      out.push_back(std::move(pattern).value());
    }
    return out;
  }();
  return compiled;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  for (const url::UrlPatternOptions options : {url::UrlPatternOptions{}, {.ignore_case = true}}) {
    if (auto pattern = url::UrlPattern::compile(input, std::nullopt, options); pattern.ok()) {
      for (std::string_view url : kUrls) check_match(*pattern, input, url);
    }
  }
  if (auto pattern = url::UrlPattern::compile(input, "https://example.com/base/"); pattern.ok()) {
    for (std::string_view url : kUrls) check_match(*pattern, input, url);
  }
  if (auto pattern = url::compile_origin_pattern(input); pattern.ok()) {
    for (std::string_view url : kUrls) check_match(*pattern, input, url);
  }

  for (size_t i = 0; i < std::size(kOriginGrants); ++i) {
    check_match(origin_grants()[i], kOriginGrants[i], input);
  }
  return 0;
}
