#include "platform/shell_open/open_target.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <memory>

namespace platform {

namespace {

const icu::RegexPattern* target_pattern() {
  static const std::unique_ptr<icu::RegexPattern> pattern = [] {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)"), 0, where,
        status));
    // A pattern that fails to compile becomes null, and is_openable_target then refuses every
    // target.
    return U_SUCCESS(status) ? std::move(compiled) : nullptr;
  }();
  return pattern.get();
}

}  // namespace

bool is_openable_target(std::string_view target) {
  const icu::RegexPattern* pattern = target_pattern();
  // The UTF-8 conversion takes an int32_t length, so a longer text is refused rather than cut.
  if (pattern == nullptr || target.size() > static_cast<size_t>(INT32_MAX)) return false;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString input = icu::UnicodeString::fromUTF8(
      icu::StringPiece(target.data(), static_cast<int32_t>(target.size())));
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
  if (U_FAILURE(status)) return false;
  bool found = matcher->find(status);
  return U_SUCCESS(status) && found;
}

}  // namespace platform
