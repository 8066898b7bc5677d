/*
 * Writes text as a quoted JSON string in one pass, escaping byte by byte. Multi-byte UTF-8 needs
 * no special handling: each of its bytes is 0x80 or above and falls through to the plain copy.
 */
#include "base/json_string.h"

namespace base {

namespace {

// Most replies (true, null, a token) fit without growing the buffer.
constexpr size_t kReplyBufferSize = 128;

}  // namespace

std::string json_string(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(kReplyBufferSize);
  out.push_back('"');
  for (char c : text) {
    // The unsigned cast makes bytes of 0x80 and above compare as large values, not negative ones,
    // so they are copied and never reach the below-0x20 branch.
    const auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out.push_back(kHex[byte >> 4]);
          out.push_back(kHex[byte & 0xf]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace base
