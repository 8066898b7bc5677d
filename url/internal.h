// Helpers shared by the URL parser's files; not part of the module's API.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "url/url.h"

namespace url::internal {

inline bool is_ascii_alpha(int c) {
  return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
inline bool is_ascii_digit(int c) {
  return c >= '0' && c <= '9';
}
inline bool is_ascii_hex_digit(int c) {
  return is_ascii_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}
inline bool is_ascii_alphanumeric(int c) {
  return is_ascii_alpha(c) || is_ascii_digit(c);
}
inline char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? char(c | 0x20) : c;
}
inline bool is_ascii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}
bool is_special_scheme(std::string_view scheme);
bool ascii_iequals(std::string_view a, std::string_view b);
bool ascii_istarts_with(std::string_view s, std::string_view prefix);

// A byte of UTF-8 input is in a percent-encode set; every byte of a non-ASCII code point is.
bool in_encode_set(unsigned char byte, EncodeSet set);
void append_percent_encoded(std::string& out, std::string_view input, EncodeSet set);
void append_percent_encoded(std::string& out, unsigned char byte, EncodeSet set);

// True when input is well-formed UTF-8.
bool is_valid_utf8(std::string_view input);
// Replaces each ill-formed subsequence with U+FFFD, as the UTF-8 decoder does.
std::string replace_invalid_utf8(std::string_view input);

bool is_forbidden_host_code_point(unsigned char c);
bool is_forbidden_domain_code_point(unsigned char c);

// basic_parse with the failure's reason.
base::Result<void, ParseError> run_basic_parser(std::string_view input, const Url* base, Url& url,
                                                std::optional<State> state_override);

}  // namespace url::internal
