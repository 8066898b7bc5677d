// The one UTF-8 decoder: well-formedness as Unicode Table 3-7 defines it (no overlong forms, no
// surrogates, nothing above U+10FFFF; NUL is a character like any other).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace base {

struct DecodedCodePoint {
  char32_t value;
  size_t length;  // bytes consumed
};

// The well-formed code point starting at text[0], or none (also for an empty text).
std::optional<DecodedCodePoint> decode_utf8(std::string_view text);

// The code point starting at text[0], or U+FFFD standing for the maximal ill-formed subpart there
// (the bytes that could still begin a well-formed sequence, at least one). The text is not empty.
DecodedCodePoint decode_utf8_or_replacement(std::string_view text);

bool is_valid_utf8(std::string_view text);

// The text with every maximal ill-formed subpart replaced by one U+FFFD, as the WHATWG decoder
// and Unicode's recommended practice do.
std::string to_valid_utf8(std::string_view text);

}  // namespace base
