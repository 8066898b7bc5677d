// Small UTF-8 helpers: decoding one code point and lossy conversion.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace context {

struct DecodedCodePoint {
  char32_t value;
  size_t length;  // bytes consumed
};

// The well-formed code point starting at text[0], or none (also for an empty text).
std::optional<DecodedCodePoint> decode_utf8(std::string_view text);

// The text with every ill-formed subsequence replaced by U+FFFD (one per maximal subpart).
std::string to_valid_utf8(std::string_view text);

}  // namespace context
