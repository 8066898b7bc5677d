// Percent-encode sets, percent-encoding and percent-decoding of UTF-8 strings.
#include <array>

#include "url/internal.h"

namespace url {
namespace internal {
namespace {

// One table per set over the ASCII range; each set adds code points to the one before it.
struct EncodeTables {
  std::array<std::array<bool, 128>, 7> in_set{};
};

constexpr EncodeTables make_tables() {
  EncodeTables t;
  auto add = [&t](EncodeSet set, std::string_view chars) {
    for (char c : chars) t.in_set[size_t(set)][size_t(c)] = true;
  };
  auto copy = [&t](EncodeSet to, EncodeSet from) { t.in_set[size_t(to)] = t.in_set[size_t(from)]; };
  for (size_t c = 0; c < 0x20; ++c) t.in_set[size_t(EncodeSet::C0Control)][c] = true;
  t.in_set[size_t(EncodeSet::C0Control)][0x7F] = true;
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
  return t;
}

constexpr EncodeTables kTables = make_tables();
constexpr char kHex[] = "0123456789ABCDEF";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = char(c | 0x20);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) {
  return byte >= 0x80 || kTables.in_set[size_t(set)][byte];
}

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
  for (char c : input) append_percent_encoded(out, static_cast<unsigned char>(c), set);
}

}  // namespace internal

std::string percent_encode(std::string_view input, EncodeSet set, bool space_as_plus) {
  std::string out;
  out.reserve(input.size());
  std::string valid;
  if (!internal::is_valid_utf8(input)) {
    valid = internal::replace_invalid_utf8(input);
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
    if (input[i] == '%' && i + 2 < input.size()) {
      high = internal::hex_value(input[i + 1]);
      low = internal::hex_value(input[i + 2]);
    }
    if (high >= 0 && low >= 0) {
      out.push_back(char(high << 4 | low));
      i += 2;
    } else {
      out.push_back(input[i]);
    }
  }
  return out;
}

}  // namespace url
