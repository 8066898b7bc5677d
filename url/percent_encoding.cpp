// Percent-encode sets, percent-encoding and percent-decoding of UTF-8 strings.
#include "url/internal.h"

namespace url {
namespace internal {
namespace {

// Upper-case digits indexed by a 4-bit nibble, so an encoded byte comes out as "%C3" and never
// "%c3".
constexpr char kHex[] = "0123456789ABCDEF";

// Gives the digit's value 0 to 15, or -1 for anything else; ORing 0x20 folds 'A' to 'F' onto 'a'
// to 'f' so both cases decode.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = char(c | 0x20);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// A byte outside the set goes through unchanged; one inside becomes three characters, e.g. 0xE9
// gives "%E9".
void append_percent_encoded(std::string& out, unsigned char byte, EncodeSet set) {
  if (!in_encode_set(byte, set)) {
    out.push_back(char(byte));
    return;
  }
  out.push_back('%');
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 0xF]);
}

void append_percent_encoded(std::string& out, std::string_view input, EncodeSet set) {
  size_t start = 0;  // the first byte not yet appended
  for (size_t i = 0; i < input.size(); ++i) {
    const auto byte = static_cast<unsigned char>(input[i]);
    // Runs of bytes that need no encoding are copied with one append each, not byte by byte.
    if (!in_encode_set(byte, set)) continue;
    out.append(input, start, i - start);
    append_percent_encoded(out, byte, set);
    start = i + 1;
  }
  // Copies the tail after the last encoded byte, or the whole input when none was encoded.
  out.append(input, start);
}

}  // namespace internal

std::string percent_encode(std::string_view input, EncodeSet set, bool space_as_plus) {
  std::string out;
  out.reserve(input.size());
  std::string valid;
  // Ill-formed UTF-8 is replaced first, so a lone 0xFF encodes as "%EF%BF%BD"; valid keeps the
  // replacement alive while input views it.
  if (!base::is_valid_utf8(input)) {
    valid = base::to_valid_utf8(input);
    input = valid;
  }
  for (char c : input) {
    if (space_as_plus && c == ' ') {
      out.push_back('+');
    } else {
      internal::append_percent_encoded(out, static_cast<unsigned char>(c), set);
    }
  }
  return out;
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (size_t i = 0; i < input.size(); ++i) {
    int high = -1, low = -1;
    // A '%' needs two characters after it; otherwise it is copied as a literal, as is a '%'
    // followed by a non-hex pair.
    if (input[i] == '%' && i + 2 < input.size()) {
      high = internal::hex_value(input[i + 1]);
      low = internal::hex_value(input[i + 2]);
    }
    if (high >= 0 && low >= 0) {
      // E.g. "%c3" gives 12 << 4 | 3 = 0xC3; the i += 2 then skips both digits.
      out.push_back(char(high << 4 | low));
      i += 2;
    } else {
      out.push_back(input[i]);
    }
  }
  return out;
}

}  // namespace url
