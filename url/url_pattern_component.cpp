// One compiled component: a full wildcard or fixed text matches by comparison, anything else
// through an ICU regular expression.
#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <algorithm>

#include "url/url_pattern_internal.h"

namespace url::pattern {

namespace {

// Owns a UText over UTF-8 bytes.
class Utf8Text {
 public:
  explicit Utf8Text(std::string_view s) {
    UErrorCode status = U_ZERO_ERROR;
    text_ = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status);
    if (U_FAILURE(status)) text_ = nullptr;
  }
  ~Utf8Text() {
    if (text_) utext_close(text_);
  }
  Utf8Text(const Utf8Text&) = delete;
  Utf8Text& operator=(const Utf8Text&) = delete;
  UText* get() const { return text_; }

 private:
  UText* text_ = nullptr;
};

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  // Full case folding, as ICU's case-insensitive regular expressions compare literals.
  icu::UnicodeString ua = icu::UnicodeString::fromUTF8(a);
  icu::UnicodeString ub = icu::UnicodeString::fromUTF8(b);
  return ua.caseCompare(ub, U_FOLD_CASE_DEFAULT) == 0;
}

}  // namespace

CompiledComponent::CompiledComponent() = default;
CompiledComponent::CompiledComponent(CompiledComponent&&) noexcept = default;
CompiledComponent& CompiledComponent::operator=(CompiledComponent&&) noexcept = default;
CompiledComponent::~CompiledComponent() = default;

base::Result<CompiledComponent> CompiledComponent::compile(std::string_view input,
                                                           EncodingCallback encode,
                                                           const Options& options) {
  auto parts = parse_pattern_string(input, options, encode);
  if (!parts) return base::fail(parts.error());
  CompiledComponent c;
  c.ignore_case_ = options.ignore_case;
  c.pattern_string_ = generate_pattern_string(*parts, options);
  c.has_regexp_groups_ = std::any_of(parts->begin(), parts->end(),
                                     [](const Part& p) { return p.type == PartType::Regexp; });
  RegexAndNames generated = generate_regular_expression(*parts, options);
  c.names_ = std::move(generated.names);
  for (const Part& p : *parts) {
    if (p.type == PartType::FixedText) continue;
    c.bare_optional_.push_back(p.modifier == Modifier::Optional && p.prefix.empty() &&
                               p.suffix.empty());
  }

  const auto plain = [](const Part& p) {
    return p.modifier == Modifier::None && p.prefix.empty() && p.suffix.empty();
  };
  if (parts->size() == 1 && (*parts)[0].type == PartType::FullWildcard && plain((*parts)[0])) {
    c.kind_ = Kind::FullWildcard;
    return c;
  }
  if (std::all_of(parts->begin(), parts->end(),
                  [&](const Part& p) { return p.type == PartType::FixedText && plain(p); })) {
    c.kind_ = Kind::FixedText;
    for (const Part& p : *parts) c.fixed_text_ += p.value;
    return c;
  }

  auto icu_syntax = translate_to_icu(generated.regex);
  if (!icu_syntax) return base::fail(icu_syntax.error());
  Utf8Text text(*icu_syntax);
  if (!text.get()) return base::fail("invalid regular expression");
  UParseError parse_error{};
  UErrorCode status = U_ZERO_ERROR;
  uint32_t flags = options.ignore_case ? UREGEX_CASE_INSENSITIVE : 0;
  c.regex_.reset(icu::RegexPattern::compile(text.get(), flags, parse_error, status));
  if (U_FAILURE(status) || !c.regex_) {
    return base::fail(std::string("invalid regular expression: ") + u_errorName(status));
  }
  c.kind_ = Kind::Regex;
  return c;
}

bool CompiledComponent::match(std::string_view input,
                              std::vector<std::optional<std::string>>* groups) const {
  switch (kind_) {
    case Kind::FullWildcard:
      // The wildcard's ".*" stops at line terminators, which canonical components never hold
      // except through percent-encoding; keep the regex's meaning regardless.
      if (input.find_first_of("\n\r") != std::string_view::npos ||
          input.find("\xE2\x80\xA8") != std::string_view::npos ||
          input.find("\xE2\x80\xA9") != std::string_view::npos) {
        return false;
      }
      if (groups) groups->assign(1, std::string(input));
      return true;
    case Kind::FixedText:
      if (ignore_case_ ? !equal_ignoring_case(input, fixed_text_) : input != fixed_text_) {
        return false;
      }
      if (groups) groups->clear();
      return true;
    case Kind::Regex:
      break;
  }
  if (input.size() > INT32_MAX) return false;
  Utf8Text text(input);
  if (!text.get()) return false;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(regex_->matcher(status));
  if (U_FAILURE(status) || !matcher) return false;
  matcher->reset(text.get());
  if (!matcher->matches(status) || U_FAILURE(status)) return false;
  if (!groups) return true;
  groups->clear();
  int32_t count = matcher->groupCount();
  for (int32_t i = 1; i <= count && static_cast<size_t>(i) <= names_.size(); ++i) {
    int64_t start = matcher->start64(i, status);
    int64_t end = matcher->end64(i, status);
    // JavaScript rejects an empty iteration of "(x)?", so such a group stays unset.
    bool unset = start == end && bare_optional_[static_cast<size_t>(i - 1)];
    if (U_FAILURE(status) || start < 0 || unset) {
      status = U_ZERO_ERROR;
      groups->push_back(std::nullopt);
      continue;
    }
    groups->push_back(
        std::string(input.substr(static_cast<size_t>(start), static_cast<size_t>(end - start))));
  }
  return true;
}

}  // namespace url::pattern
