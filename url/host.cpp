// The host parser: domains, IPv4 and IPv6 addresses, opaque hosts; and their serialisers.
#include <array>
#include <charconv>

#include "url/internal.h"

namespace url {
namespace {

using internal::is_ascii_digit;
using internal::is_ascii_hex_digit;

using Ipv6Address = std::array<uint16_t, 8>;

// Larger than any value the IPv4 parser accepts; parsing saturates here.
constexpr uint64_t kIpv4NumberCap = uint64_t(1) << 40;

// The IPv4 number parser; nullopt on failure.
std::optional<uint64_t> parse_ipv4_number(std::string_view input) {
  // An empty part fails; parse_ipv4 relies on this to reject "1..2".
  if (input.empty()) return std::nullopt;
  int radix = 10;
  // "0x" or "0X" selects hex, and a leading 0 in a part of two or more characters selects octal; a
  // lone "0" stays decimal. The prefix can consume the whole part: "0x" leaves nothing, so the
  // loop never runs and the value is 0.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  uint64_t value = 0;
  for (char c : input) {
    int digit;
    if (radix == 16 && is_ascii_hex_digit(c)) {
      // OR-ing 0x20 lowercases letters, so both 'A'-'F' and 'a'-'f' map to 10-15.
      digit = is_ascii_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
    } else if (radix == 10 && is_ascii_digit(c)) {
      digit = c - '0';
    } else if (radix == 8 && c >= '0' && c <= '7') {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    value = value * uint64_t(radix) + uint64_t(digit);
    // Saturation keeps long inputs from wrapping uint64_t. The cap is above every limit parse_ipv4
    // accepts, so "999999999999999999999999" still fails.
    if (value > kIpv4NumberCap) value = kIpv4NumberCap;
  }
  return value;
}

// Splits on '.' into at most max_parts views; returns the count, or max_parts + 1 when more.
size_t split_dots(std::string_view input, std::string_view* parts, size_t max_parts) {
  // count is checked against max_parts before each store, so parts is never written past
  // max_parts. A trailing dot yields a final empty view: "1.2.3.4." gives five parts, the last one
  // empty.
  size_t count = 0;
  for (size_t start = 0;;) {
    size_t dot = input.find('.', start);
    if (count == max_parts) return max_parts + 1;
    parts[count++] = input.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (dot == std::string_view::npos) return count;
    start = dot + 1;
  }
}

// Decides whether a host must be parsed as IPv4. One trailing dot is ignored, and then the last
// label must be all decimal digits or be accepted by parse_ipv4_number (for example "0x1f").
// "0x1g" fails both, so it stays a domain; an empty last label also gives false.
bool ends_in_a_number(std::string_view input) {
  if (!input.empty() && input.back() == '.') input.remove_suffix(1);
  size_t dot = input.rfind('.');
  std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
  if (!last.empty()) {
    bool digits = true;
    for (char c : last) digits = digits && is_ascii_digit(c);
    if (digits) return true;
  }
  return parse_ipv4_number(last).has_value();
}

base::Result<uint32_t, ParseError> parse_ipv4(std::string_view input) {
  std::array<std::string_view, 5> parts;
  size_t count = split_dots(input, parts.data(), parts.size());
  // Up to five parts survive the split, so "1.2.3.4." fits before its empty last part is dropped;
  // six or more fail at once.
  if (count > parts.size()) return base::fail_with(ParseError::InvalidIpv4Address);
  if (count > 1 && parts[count - 1].empty()) --count;
  // Five non-empty parts, such as "1.2.3.4.5", fail here.
  if (count > 4) return base::fail_with(ParseError::InvalidIpv4Address);
  std::array<uint64_t, 4> numbers{};
  for (size_t i = 0; i < count; ++i) {
    std::optional<uint64_t> n = parse_ipv4_number(parts[i]);
    if (!n) return base::fail_with(ParseError::InvalidIpv4Address);
    numbers[i] = *n;
  }
  for (size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return base::fail_with(ParseError::InvalidIpv4Address);
  }
  const uint64_t last = numbers[count - 1];
  // The last number fills the 5 - count low bytes that remain. With one part it must be below
  // 2^32, with two below 2^24, with three below 2^16 and with four below 2^8. "1.2.65536" has
  // three parts and fails, while "1.2.65535" passes.
  if (last >= (uint64_t(1) << (8 * (5 - count)))) {
    return base::fail_with(ParseError::InvalidIpv4Address);
  }
  uint64_t ipv4 = last;
  // Leading numbers fill the bytes from the top: in "0x7f.1", 127 << 24 plus 1 gives 127.0.0.1.
  for (size_t i = 0; i + 1 < count; ++i) ipv4 += numbers[i] << (8 * (3 - i));
  return uint32_t(ipv4);
}

// Writes the four bytes in decimal, most significant first; the 4-byte digit buffer fits the
// longest byte, "255".
std::string serialize_ipv4(uint32_t address) {
  std::string out;
  out.reserve(15);
  for (int shift = 24; shift >= 0; shift -= 8) {
    char digits[4];
    auto end = std::to_chars(digits, digits + 4, (address >> shift) & 0xFF).ptr;
    out.append(digits, end);
    if (shift != 0) out.push_back('.');
  }
  return out;
}

base::Result<Ipv6Address, ParseError> parse_ipv6(std::string_view input) {
  // One failure value is reused for every rejection in this parser.
  const auto failure = base::fail_with(ParseError::InvalidIpv6Address);
  Ipv6Address address{};
  size_t piece_index = 0;
  std::optional<size_t> compress;
  size_t pointer = 0;
  // Returns -1 past the end as an end-of-input mark, so every lookahead stays inside input.
  auto c = [&](size_t at) -> int { return at < input.size() ? input[at] : -1; };

  // A leading ':' must begin "::", so "[:1]" fails. piece_index becomes 1 and compress records it.
  if (c(pointer) == ':') {
    if (c(pointer + 1) != ':') return failure;
    pointer += 2;
    compress = ++piece_index;
  }
  while (c(pointer) != -1) {
    if (piece_index == 8) return failure;
    // A ':' at the loop top can only follow the ':' eaten after a piece, so it marks "::". A
    // second "::", as in "[1::2::3]", fails.
    if (c(pointer) == ':') {
      if (compress) return failure;
      ++pointer;
      compress = ++piece_index;
      continue;
    }
    unsigned value = 0;
    size_t length = 0;
    // At most four hex digits are read. A fifth is not consumed and then fails the delimiter
    // checks below, so "[12345::]" fails at '5'.
    while (length < 4 && is_ascii_hex_digit(c(pointer))) {
      int h = c(pointer);
      value = value * 0x10 + unsigned(is_ascii_digit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
      ++pointer;
      ++length;
    }
    // A '.' after hex digits means an embedded IPv4 address: pointer rewinds over those digits to
    // reread them as decimal.
    if (c(pointer) == '.') {
      if (length == 0) return failure;
      pointer -= length;
      // Two pieces are needed for the IPv4 part, so it must start at index 6 or lower.
      if (piece_index > 6) return failure;
      int numbers_seen = 0;
      while (c(pointer) != -1) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (c(pointer) == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return failure;
          }
        }
        if (!is_ascii_digit(c(pointer))) return failure;
        while (is_ascii_digit(c(pointer))) {
          unsigned number = unsigned(c(pointer) - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return failure;
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return failure;
          ++pointer;
        }
        // Each pair of decimal numbers fills one 16-bit piece: "192.168" becomes 0xc0a8.
        address[piece_index] = uint16_t(address[piece_index] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return failure;
      // The IPv4 part must end the address; break skips the hex piece store below.
      break;
    } else if (c(pointer) == ':') {
      ++pointer;
      // A single trailing ':' fails, as in "[1:]".
      if (c(pointer) == -1) return failure;
    } else if (c(pointer) != -1) {
      return failure;
    }
    address[piece_index] = uint16_t(value);
    ++piece_index;
  }
  if (compress) {
    // Pieces written after the "::" are moved to the end by swapping from the back. For "1::2",
    // address is {1,2,0,...}, compress 1 and piece_index 2, so one swap of address[7] with
    // address[1] gives {1,0,0,0,0,0,0,2}.
    size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return failure;
  }
  return address;
}

std::string serialize_ipv6(const Ipv6Address& address) {
  // The first longest run of two or more zero pieces is compressed.
  std::optional<size_t> compress;
  // best starts at 1, so only runs of two or more zeros are compressed. The strict > keeps the
  // first of equal runs.
  size_t best = 1;
  for (size_t i = 0; i < 8;) {
    size_t run = 0;
    while (i + run < 8 && address[i + run] == 0) ++run;
    if (run > best) {
      best = run;
      compress = i;
    }
    // Jumps over a whole zero run, so each run is measured once.
    i += run == 0 ? 1 : run;
  }
  std::string out = "[";
  bool ignore0 = false;
  for (size_t i = 0; i < 8; ++i) {
    // After the "::" is written, the rest of that zero run is skipped; ignore0 is cleared at the
    // first non-zero piece.
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (compress == i) {
      // Mid-address, the previous piece already wrote its ':', so one more completes "::". For
      // {1,0,...,0}, "1:" then ":" gives "[1::]", and no colon follows index 7.
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    char digits[4];
    // Lowercase hex with no leading zeros; 0xffff needs all four bytes.
    auto end = std::to_chars(digits, digits + 4, address[i], 16).ptr;
    out.append(digits, end);
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
  return out;
}

// Rejects forbidden host code points, a narrower set than the domain one (so '%' and 0x7F pass).
// It then percent-encodes only C0 controls, DEL and non-ASCII bytes, and keeps case.
base::Result<std::string, ParseError> parse_opaque_host(std::string_view input) {
  for (char c : input) {
    if (internal::is_forbidden_host_code_point(c)) {
      return base::fail_with(ParseError::InvalidDomainCharacter);
    }
  }
  std::string out;
  out.reserve(input.size());
  internal::append_percent_encoded(out, input, EncodeSet::C0Control);
  return out;
}

}  // namespace

base::Result<std::string, ParseError> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    // A host that starts with '[' must end with ']'; "[::1" fails here. "[]" passes this check and
    // fails in parse_ipv6 with no pieces.
    if (input.back() != ']' || input.size() < 2) {
      return base::fail_with(ParseError::InvalidIpv6Address);
    }
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return base::fail_with(address.error());
    return serialize_ipv6(*address);
  }
  if (is_opaque) return parse_opaque_host(input);

  // Percent-decoding runs only when a '%' is present. Decoded bytes then face the same domain
  // checks, which reject any '%' left in the result.
  auto ascii_domain = input.find('%') == std::string_view::npos
                          ? domain_to_ascii(input, false)
                          : domain_to_ascii(percent_decode(input), false);
  if (!ascii_domain) return ascii_domain;
  // The IPv4 test runs on the mapped ASCII domain, so "0X7F.0.0.0X1" is lowercased before it is
  // read as numbers.
  if (ends_in_a_number(*ascii_domain)) {
    auto address = parse_ipv4(*ascii_domain);
    if (!address) return base::fail_with(address.error());
    return serialize_ipv4(*address);
  }
  return ascii_domain;
}

}  // namespace url
