// The URL record's serialiser and getters, error texts and default ports.
#include <charconv>

#include "url/internal.h"

namespace url {
namespace internal {

// Plain case-sensitive comparison, so "HTTP" is not special here.
bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

// Compares byte by byte after ascii_lower on each side; different lengths never match.
bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

bool ascii_istarts_with(std::string_view s, std::string_view prefix) {
  // A prefix longer than s never matches.
  return s.size() >= prefix.size() && ascii_iequals(s.substr(0, prefix.size()), prefix);
}

}  // namespace internal

namespace {

void append_port(std::string& out, uint16_t port) {
  // Five characters suffice because the largest uint16_t, 65535, has five digits.
  char digits[5];
  auto end = std::to_chars(digits, digits + 5, port).ptr;
  out.append(digits, end);
}

void append_path(std::string& out, const Url& url) {
  // An opaque path is written as stored; otherwise each segment gets a leading '/', e.g. {"a","b"}
  // gives "/a/b" and an empty path gives "".
  if (url.opaque_path) {
    out += *url.opaque_path;
    return;
  }
  for (const std::string& segment : url.path) {
    out.push_back('/');
    out += segment;
  }
}

}  // namespace

std::string_view describe(ParseError error) {
  switch (error) {
    case ParseError::RelativeUrlWithoutBase:
      return "relative URL without a base";
    case ParseError::EmptyHost:
      return "empty host";
    case ParseError::InvalidPort:
      return "invalid port number";
    case ParseError::InvalidIpv4Address:
      return "invalid IPv4 address";
    case ParseError::InvalidIpv6Address:
      return "invalid IPv6 address";
    case ParseError::InvalidDomainCharacter:
      return "invalid domain character";
    case ParseError::InvalidInternationalDomainName:
      return "invalid international domain name";
    case ParseError::Overflow:
      return "URLs more than 4 GB are not supported";
  }
  // Reached only for a value outside the enumerators, since every listed case returns.
  return "invalid URL";
}

base::Result<void, ParseError> check_input_length(uint64_t length) {
  // The bound is exclusive: a length of exactly 2^32 bytes already fails.
  if (length >= kMaxInputLength) return base::fail_with(ParseError::Overflow);
  return {};
}

std::optional<uint16_t> default_port(std::string_view scheme) {
  // "file" is special but has no default port, so it gets nullopt like a non-special scheme.
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool Url::is_special() const {
  return internal::is_special_scheme(scheme);
}

std::string Url::href(bool exclude_fragment) const {
  std::string out;
  // A capacity hint only: 3 covers ':' and "//", 2 the ':' and '@' of credentials, and 6 a ':'
  // with five port digits.
  size_t size = scheme.size() + 3 + username.size() + password.size() + 2 +
                (host ? host->size() : 0) + 6 + (query ? query->size() + 1 : 0) +
                (fragment && !exclude_fragment ? fragment->size() + 1 : 0) +
                (opaque_path ? opaque_path->size() : 0);
  for (const std::string& segment : path) size += segment.size() + 1;
  out.reserve(size);
  out += scheme;
  out.push_back(':');
  if (host) {
    out += "//";
    if (includes_credentials()) {
      out += username;
      if (!password.empty()) {
        out.push_back(':');
        out += password;
      }
      out.push_back('@');
    }
    out += *host;
    if (port) {
      out.push_back(':');
      append_port(out, *port);
    }
  } else if (!opaque_path && path.size() > 1 && path[0].empty()) {
    out += "/.";
  }
  append_path(out, *this);
  if (query) {
    out.push_back('?');
    out += *query;
  }
  if (!exclude_fragment && fragment) {
    out.push_back('#');
    out += *fragment;
  }
  return out;
}

std::string Url::origin() const {
  if (scheme == "blob") {
    auto path_url = url::parse(pathname());
    if (path_url && (path_url->scheme == "http" || path_url->scheme == "https")) {
      return path_url->origin();
    }
    return "null";
  }
  // Only these five schemes give a tuple origin; "file" and all other schemes fall through to
  // "null".
  if (scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
      scheme == "ftp") {
    std::string out = scheme + "://" + host.value_or("");
    if (port) {
      out.push_back(':');
      append_port(out, *port);
    }
    return out;
  }
  return "null";
}

std::string Url::protocol() const {
  return scheme + ":";
}

std::string Url::host_string() const {
  if (!host) return {};
  std::string out = *host;
  if (port) {
    out.push_back(':');
    append_port(out, *port);
  }
  return out;
}

std::string Url::hostname() const {
  return host.value_or("");
}

std::string Url::port_string() const {
  std::string out;
  if (port) append_port(out, *port);
  return out;
}

std::string Url::pathname() const {
  std::string out;
  append_path(out, *this);
  return out;
}

std::string Url::search() const {
  // An empty query gives "" rather than "?", the same as no query; hash() treats the fragment
  // alike.
  if (!query || query->empty()) return {};
  return "?" + *query;
}

std::string Url::hash() const {
  if (!fragment || fragment->empty()) return {};
  return "#" + *fragment;
}

}  // namespace url
