// Well-formedness of UTF-8 input and the decoder's replacement of ill-formed bytes.
#include "url/internal.h"

namespace url::internal {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Walks input with the UTF-8 decoder's byte ranges; calls emit(begin, end) for each well-formed
// code point and emit_error() for each ill-formed subsequence. Returns false on the first error
// when stop_on_error is set.
template <class Emit, class EmitError>
bool decode(std::string_view input, bool stop_on_error, Emit emit, EmitError emit_error) {
  size_t needed = 0, seen = 0, start = 0;
  unsigned lower = 0x80, upper = 0xBF;
  for (size_t i = 0; i < input.size(); ++i) {
    unsigned byte = static_cast<unsigned char>(input[i]);
    if (needed == 0) {
      start = i;
      if (byte < 0x80) {
        emit(i, i + 1);
      } else if (byte >= 0xC2 && byte <= 0xDF) {
        needed = 1;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        if (byte == 0xE0) lower = 0xA0;
        if (byte == 0xED) upper = 0x9F;
        needed = 2;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        if (byte == 0xF0) lower = 0x90;
        if (byte == 0xF4) upper = 0x8F;
        needed = 3;
      } else {
        if (stop_on_error) return false;
        emit_error();
      }
      continue;
    }
    if (byte < lower || byte > upper) {
      if (stop_on_error) return false;
      needed = seen = 0;
      lower = 0x80;
      upper = 0xBF;
      emit_error();
      --i;  // the byte starts the next sequence
      continue;
    }
    lower = 0x80;
    upper = 0xBF;
    if (++seen == needed) {
      emit(start, i + 1);
      needed = seen = 0;
    }
  }
  if (needed != 0) {
    if (stop_on_error) return false;
    emit_error();
  }
  return true;
}

}  // namespace

bool is_valid_utf8(std::string_view input) {
  size_t i = 0;
  while (i < input.size() && static_cast<unsigned char>(input[i]) < 0x80) ++i;
  if (i == input.size()) return true;
  return decode(
      input.substr(i), true, [](size_t, size_t) {}, [] {});
}

std::string replace_invalid_utf8(std::string_view input) {
  std::string out;
  out.reserve(input.size() + 8);
  decode(
      input, false, [&](size_t begin, size_t end) { out.append(input.substr(begin, end - begin)); },
      [&] { out.append(kReplacement); });
  return out;
}

}  // namespace url::internal
