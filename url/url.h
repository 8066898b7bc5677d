// WHATWG URL: the basic URL parser, its record and serialiser.
// Function and state names follow the URL Standard's algorithms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace url {

// Every validation failure of the parser maps to the nearest of these.
enum class ParseError : uint8_t {
  RelativeUrlWithoutBase,
  EmptyHost,
  InvalidPort,
  InvalidIpv4Address,
  InvalidIpv6Address,
  InvalidDomainCharacter,
  InvalidInternationalDomainName,
  Overflow,  // input of 4 GiB or more
};

// "relative URL without a base", "empty host", ... (the texts callers show to pages).
std::string_view describe(ParseError error);

// Parser states, for the state override that URL Pattern's canonicalisation uses.
enum class State : uint8_t {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Hostname,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

// The URL record. host is kept serialised (domain, "[v6]", dotted IPv4, opaque or empty);
// a URL with an opaque path keeps it in opaque_path and leaves path empty.
struct Url {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;
  std::optional<uint16_t> port;
  std::vector<std::string> path;
  std::optional<std::string> opaque_path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool is_special() const;
  bool has_opaque_path() const { return opaque_path.has_value(); }
  bool includes_credentials() const { return !username.empty() || !password.empty(); }

  // The URL serializer and the API getters (href, protocol with ":", search with "?", ...).
  std::string href(bool exclude_fragment = false) const;
  std::string origin() const;  // ASCII serialisation, "null" for opaque origins
  std::string protocol() const;
  std::string host_string() const;  // host[:port]
  std::string hostname() const;
  std::string port_string() const;
  std::string pathname() const;
  std::string search() const;
  std::string hash() const;
};

std::optional<uint16_t> default_port(std::string_view scheme);

// Inputs of this many bytes or more fail with ParseError::Overflow.
inline constexpr uint64_t kMaxInputLength = uint64_t(1) << 32;
base::Result<void, ParseError> check_input_length(uint64_t length);

// Parses input (UTF-8) against an optional base; the API URL parser.
base::Result<Url, ParseError> parse(std::string_view input, const Url* base = nullptr);

// The basic URL parser with an optional URL record and state override, as the standard's
// setters and URL Pattern use it. Returns false on failure (url is then unspecified).
// Without a state override url is replaced by a new record and input is parsed as for a new URL
// (leading and trailing C0 controls and spaces trimmed).
bool basic_parse(std::string_view input, const Url* base, Url& url,
                 std::optional<State> state_override);

// Host parsing pieces reused by URL Pattern.
base::Result<std::string, ParseError> domain_to_ascii(std::string_view domain, bool be_strict);
base::Result<std::string, ParseError> parse_host(std::string_view input, bool is_opaque);

enum class EncodeSet : uint8_t {
  C0Control,
  Fragment,
  Query,
  SpecialQuery,
  Path,
  Userinfo,
  Component
};
// UTF-8 percent-encodes every code point of input that is in the set.
std::string percent_encode(std::string_view input, EncodeSet set, bool space_as_plus = false);
std::string percent_decode(std::string_view input);

}  // namespace url
