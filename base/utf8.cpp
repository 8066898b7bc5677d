/*
 * Validates and repairs UTF-8 by the byte ranges of Table 3-7. lead_info maps a lead byte to a
 * sequence length and the allowed range of the second byte. maximal_subpart counts how many bytes
 * still fit that pattern, and decode_utf8 accepts a sequence only when all of its bytes do. The
 * other functions walk the text with decode_utf8, putting one U+FFFD for each whole ill-formed
 * subpart.
 */
#include "base/utf8.h"

#include <cstdint>

namespace base {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Length and the allowed range of the second byte by lead byte (Unicode Table 3-7).
struct LeadInfo {
  size_t length;
  uint8_t second_min, second_max;
};

std::optional<LeadInfo> lead_info(uint8_t lead) {
  if (lead < 0x80) return LeadInfo{1, 0, 0};
  if (lead >= 0xC2 && lead <= 0xDF) return LeadInfo{2, 0x80, 0xBF};
  if (lead == 0xE0) return LeadInfo{3, 0xA0, 0xBF};  // no overlong forms
  if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
    return LeadInfo{3, 0x80, 0xBF};
  if (lead == 0xED) return LeadInfo{3, 0x80, 0x9F};  // no surrogates
  if (lead == 0xF0) return LeadInfo{4, 0x90, 0xBF};  // no overlong forms
  if (lead >= 0xF1 && lead <= 0xF3) return LeadInfo{4, 0x80, 0xBF};
  if (lead == 0xF4) return LeadInfo{4, 0x80, 0x8F};  // nothing above U+10FFFF
  // Continuation bytes 0x80–0xBF, the overlong leads C0 and C1, and F5–FF never start a sequence,
  // so their subpart is one byte.
  return std::nullopt;
}

// Bytes of the longest prefix that could start a well-formed sequence (at least 1).
size_t maximal_subpart(std::string_view text, const std::optional<LeadInfo>& info) {
  if (!info) return 1;
  size_t n = 1;
  while (n < info->length && n < text.size()) {
    const auto byte = static_cast<uint8_t>(text[n]);
    // Only the second byte has lead-specific bounds; later bytes may be any continuation. For E2
    // 82 7A the length is 3: 82 fits, 7A breaks, so two bytes form one subpart.
    const uint8_t lo = n == 1 ? info->second_min : 0x80;
    const uint8_t hi = n == 1 ? info->second_max : 0xBF;
    if (byte < lo || byte > hi) break;
    ++n;
  }
  return n;
}

}  // namespace

std::optional<DecodedCodePoint> decode_utf8(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<uint8_t>(text[0]);
  const auto info = lead_info(lead);
  if (!info) return std::nullopt;
  if (info->length == 1) return DecodedCodePoint{lead, 1};
  // Text ending mid-sequence also stops the count early, so a truncated sequence is rejected here
  // too.
  if (maximal_subpart(text, info) != info->length) return std::nullopt;
  // 0x7F >> length keeps the lead's payload bits (0x1F, 0x0F or 0x07). For C3 A9: (0x03 << 6) |
  // 0x29 gives 0xE9.
  char32_t value = lead & (0x7F >> info->length);
  for (size_t i = 1; i < info->length; ++i)
    value = (value << 6) | (static_cast<uint8_t>(text[i]) & 0x3F);
  return DecodedCodePoint{value, info->length};
}

DecodedCodePoint decode_utf8_or_replacement(std::string_view text) {
  if (const auto cp = decode_utf8(text)) return *cp;
  // The replacement's length is the ill-formed subpart, so the caller skips exactly those bytes.
  return {kReplacement, maximal_subpart(text, lead_info(static_cast<uint8_t>(text[0])))};
}

bool is_valid_utf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    // ASCII is stepped over directly, without a decode call.
    if (static_cast<uint8_t>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const auto cp = decode_utf8(text.substr(i));
    if (!cp) return false;
    i += cp->length;
  }
  return true;
}

std::string to_valid_utf8(std::string_view text) {
  std::string out;
  // Only a lower bound: a single bad byte can become three output bytes.
  out.reserve(text.size());
  while (!text.empty()) {
    if (const auto cp = decode_utf8(text)) {
      out.append(text.substr(0, cp->length));
      text.remove_prefix(cp->length);
    } else {
      // One replacement per maximal subpart, which is then skipped whole; E2 82 followed by z
      // therefore yields one replacement, then z.
      out.append("\xEF\xBF\xBD");
      text.remove_prefix(maximal_subpart(text, lead_info(static_cast<uint8_t>(text[0]))));
    }
  }
  return out;
}

}  // namespace base
