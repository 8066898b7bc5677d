// WHATWG URL Pattern: compile a constructor string or an init record, then test URLs.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "url/url.h"

namespace url {

struct UrlPatternInit {
  std::optional<std::string> protocol, username, password, hostname, port, pathname, search, hash,
      base_url;
};

struct UrlPatternOptions {
  bool ignore_case = false;
};

enum class Component : uint8_t {
  Protocol,
  Username,
  Password,
  Hostname,
  Port,
  Pathname,
  Search,
  Hash
};
inline constexpr size_t kComponentCount = 8;

struct ComponentResult {
  std::string input;
  std::map<std::string, std::optional<std::string>> groups;  // ordered by group name
};

struct UrlPatternResult {
  std::array<ComponentResult, kComponentCount> components;
};

// Immutable once compiled; copies share the compiled regular expressions.
class UrlPattern {
 public:
  static base::Result<UrlPattern> compile(std::string_view constructor_string,
                                          std::optional<std::string_view> base_url = {},
                                          UrlPatternOptions options = {});
  static base::Result<UrlPattern> compile(const UrlPatternInit& init,
                                          UrlPatternOptions options = {});

  // The pattern string of one component after canonicalisation ("*" for wildcard).
  const std::string& component(Component c) const;
  bool has_regexp_groups() const;

  // Matching against a URL text (with an optional base) or a parsed URL / init record.
  // A failure while matching is no match, never an error.
  std::optional<UrlPatternResult> exec(std::string_view input,
                                       std::optional<std::string_view> base_url = {}) const;
  std::optional<UrlPatternResult> exec(const UrlPatternInit& input) const;
  bool test(std::string_view input, std::optional<std::string_view> base_url = {}) const;
  bool test(const Url& url) const;

  // Whether both are copies of one compilation, so they match alike; cheaper than comparing
  // pattern texts.
  bool same_compilation(const UrlPattern& other) const { return impl_ == other.impl_; }

  struct Compiled;

 private:
  std::shared_ptr<const Compiled> impl_;
};

// Origin grants are written as constructor strings with two adjustments before compiling:
// a missing or empty search/hash becomes "*", a missing, empty or "/" pathname becomes "*".
base::Result<UrlPattern> compile_origin_pattern(std::string_view text);

}  // namespace url
