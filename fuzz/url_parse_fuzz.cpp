// Any input either fails to parse or gives a URL whose href parses back to the same href,
// both alone and against a few bases of different kinds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"

namespace {

const std::vector<url::Url>& bases() {
  // Built once on first use and shared by every input. The bases cover credentials with a port,
  // drive-letter and host file URLs, a non-special scheme with a host and with an opaque path, and
  // an IPv6 host. Any of them failing to parse aborts.
  static const std::vector<url::Url> parsed = [] {
    std::vector<url::Url> out;
    for (std::string_view text :
         {"https://user:pw@example.org:8080/a/b/c?q=1#frag", "file:///C:/dir/file.txt",
          "file://host/share/x", "sc://opaque-host/p/q", "sc:opaque path", "http://[::1]/"}) {
      auto url = url::parse(text);
      if (!url.ok()) std::abort();
      out.push_back(std::move(url).value());
    }
    return out;
  }();
  return parsed;
}

[[noreturn]] void report(std::string_view what, std::string_view input, std::string_view first,
                         std::string_view second) {
  std::fprintf(stderr, "%.*s\n input: \"%.*s\"\n href:  \"%.*s\"\n again: \"%.*s\"\n",
               int(what.size()), what.data(), int(input.size()), input.data(), int(first.size()),
               first.data(), int(second.size()), second.data());
  std::abort();
}

// The href is parsed again with no base, so it must be absolute on its own. It must then give the
// same href and the same origin.
void check_round_trip(std::string_view input, const url::Url& url) {
  const std::string href = url.href();
  auto again = url::parse(href);
  if (!again.ok()) report("href does not parse", input, href, url::describe(again.error()));
  const std::string second = again->href();
  if (second != href) report("href changes when parsed again", input, href, second);
  if (again->origin() != url.origin())
    report("origin changes", input, url.origin(), again->origin());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The input is checked once alone and once against each base, with each successful parse checked
  // separately.
  if (auto url = url::parse(input); url.ok()) check_round_trip(input, *url);
  for (const url::Url& base : bases()) {
    if (auto url = url::parse(input, &base); url.ok()) check_round_trip(input, *url);
  }
  return 0;
}
