// Helpers shared by the URL parser's files; not part of the module's API.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "url/url.h"

namespace url::internal {

// OR-ing 0x20 folds 'A'-'Z' onto 'a'-'z', and no other value lands in that range. It takes int, so
// -1 as an end-of-input mark is simply false.
inline bool is_ascii_alpha(int c) {
  return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
inline bool is_ascii_digit(int c) {
  return c >= '0' && c <= '9';
}
// The same folding accepts 'A'-'F' and 'a'-'f'.
inline bool is_ascii_hex_digit(int c) {
  return is_ascii_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}
inline bool is_ascii_alphanumeric(int c) {
  return is_ascii_alpha(c) || is_ascii_digit(c);
}
inline char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? char(c | 0x20) : c;
}
// Any byte at 0x80 or above makes the string non-ASCII.
inline bool is_ascii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}
bool is_special_scheme(std::string_view scheme);
bool ascii_iequals(std::string_view a, std::string_view b);
bool ascii_istarts_with(std::string_view s, std::string_view prefix);

// Per ASCII byte: one bit per percent-encode set, and the forbidden host and domain bits.
inline constexpr uint8_t kForbiddenHostBit = 1 << 0;
// Both bits share one byte per entry in ByteClasses::forbidden.
inline constexpr uint8_t kForbiddenDomainBit = 1 << 1;
// in_encode_set is indexed by size_t(EncodeSet) and then by the ASCII byte, so its seven rows must
// cover every enumerator value. forbidden spans all 256 byte values, and its entries from 0x80 up
// stay zero.
struct ByteClasses {
  std::array<std::array<bool, 128>, 7> in_encode_set{};
  std::array<uint8_t, 256> forbidden{};
};

// constexpr, so the table is built at compile time into kByteClasses.
constexpr ByteClasses make_byte_classes() {
  ByteClasses t;
  auto add = [&t](EncodeSet set, std::string_view chars) {
    for (char c : chars) t.in_encode_set[size_t(set)][size_t(c)] = true;
  };
  auto copy = [&t](EncodeSet to, EncodeSet from) {
    t.in_encode_set[size_t(to)] = t.in_encode_set[size_t(from)];
  };
  // Each set adds code points to the one it copies.
  for (size_t c = 0; c < 0x20; ++c) t.in_encode_set[size_t(EncodeSet::C0Control)][c] = true;
  t.in_encode_set[size_t(EncodeSet::C0Control)][0x7F] = true;
  copy(EncodeSet::Fragment, EncodeSet::C0Control);
  add(EncodeSet::Fragment, " \"<>`");
  copy(EncodeSet::Query, EncodeSet::C0Control);
  add(EncodeSet::Query, " \"#<>");
  copy(EncodeSet::SpecialQuery, EncodeSet::Query);
  add(EncodeSet::SpecialQuery, "'");
  copy(EncodeSet::Path, EncodeSet::Query);
  add(EncodeSet::Path, "?^`{}");
  copy(EncodeSet::Userinfo, EncodeSet::Path);
  add(EncodeSet::Userinfo, "/:;=@[\\]|");
  copy(EncodeSet::Component, EncodeSet::Userinfo);
  add(EncodeSet::Component, "$%&+,");

  // The explicit length 17 is needed because the literal starts with '\0', which would otherwise
  // end the view at length zero.
  constexpr std::string_view kForbiddenHost("\0\t\n\r #/:<>?@[\\]^|", 17);
  for (char c : kForbiddenHost) t.forbidden[static_cast<unsigned char>(c)] |= kForbiddenHostBit;
  // Forbidden domain code points are the forbidden host ones plus every C0 control, '%' and 0x7F.
  for (size_t c = 0; c < 0x20; ++c) t.forbidden[c] |= kForbiddenDomainBit;
  for (size_t c = 0; c < 256; ++c) {
    if (t.forbidden[c] & kForbiddenHostBit) t.forbidden[c] |= kForbiddenDomainBit;
  }
  t.forbidden['%'] |= kForbiddenDomainBit;
  t.forbidden[0x7F] |= kForbiddenDomainBit;
  return t;
}
// inline constexpr gives every translation unit the same single table.
inline constexpr ByteClasses kByteClasses = make_byte_classes();

// A byte of UTF-8 input is in a percent-encode set; every byte of a non-ASCII code point is.
inline bool in_encode_set(unsigned char byte, EncodeSet set) {
  // Every byte at 0x80 or above is in every set, so a multi-byte UTF-8 sequence becomes one %XX
  // triplet per byte.
  return byte >= 0x80 || kByteClasses.in_encode_set[size_t(set)][byte];
}
// The unsigned char parameter turns negative chars into 128-255, whose entries carry no bits.
inline bool is_forbidden_host_code_point(unsigned char c) {
  return kByteClasses.forbidden[c] & kForbiddenHostBit;
}
inline bool is_forbidden_domain_code_point(unsigned char c) {
  return kByteClasses.forbidden[c] & kForbiddenDomainBit;
}
void append_percent_encoded(std::string& out, std::string_view input, EncodeSet set);
void append_percent_encoded(std::string& out, unsigned char byte, EncodeSet set);

// basic_parse with the failure's reason.
base::Result<void, ParseError> run_basic_parser(std::string_view input, const Url* base, Url& url,
                                                std::optional<State> state_override);

}  // namespace url::internal
