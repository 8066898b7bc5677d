// One compiled component: fixed text, or fixed text around one full wildcard, matches by
// comparison; anything else through an ICU regular expression.
#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <vector>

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

// The input as UTF-16 for the matcher, which steps through UTF-16 in constant time where a
// UTF-8 UText re-indexes on every backtrack, with the byte offset of each unit so groups are
// cut from the original bytes. Ill-formed UTF-8 becomes U+FFFD, as a UTF-8 UText reads it.
class Utf16Text {
 public:
  explicit Utf16Text(std::string_view s) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    const auto length = static_cast<int32_t>(s.size());
    offsets_.reserve(s.size() + 1);
    for (int32_t i = 0; i < length;) {
      const int32_t start = i;
      UChar32 c;
      U8_NEXT(bytes, i, length, c);
      if (c < 0) c = 0xFFFD;
      text_.append(c);
      offsets_.resize(static_cast<size_t>(text_.length()), start);
    }
    offsets_.push_back(length);
  }
  const icu::UnicodeString& text() const { return text_; }
  // Byte offset of a UTF-16 index the matcher reports (always on a code point boundary).
  size_t byte_offset(int32_t index) const {
    return static_cast<size_t>(offsets_[static_cast<size_t>(index)]);
  }

 private:
  icu::UnicodeString text_;
  std::vector<int32_t> offsets_;
};

// Bounds the backtracking a pattern can force: several adjacent wildcards are exponential in
// the input's length when the match fails. The limit counts engine steps (ICU checks it every
// 10,000), so whether a match runs out does not depend on the machine or its load.
constexpr int32_t kMatchStepLimit = 100;

thread_local bool t_regex_only = false;

bool is_plain(const Part& p) {
  return p.modifier == Modifier::None && p.prefix.empty() && p.suffix.empty();
}

bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

bool has_ascii_letter(std::string_view s) {
  return std::any_of(s.begin(), s.end(),
                     [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); });
}

// What ".*" refuses: \n, \r, U+2028 and U+2029. Malformed UTF-8 never hides one of them, since
// their bytes cannot be taken into a neighbouring ill-formed sequence.
bool has_line_terminator(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const char ch = s[i];
    if (ch == '\n' || ch == '\r') return true;
    if (ch == '\xE2' && i + 2 < s.size() && s[i + 1] == '\x80' &&
        (s[i + 2] == '\xA8' || s[i + 2] == '\xA9')) {
      return true;
    }
  }
  return false;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  // Full case folding, as ICU's case-insensitive regular expressions compare literals.
  icu::UnicodeString ua = icu::UnicodeString::fromUTF8(a);
  icu::UnicodeString ub = icu::UnicodeString::fromUTF8(b);
  return ua.caseCompare(ub, U_FOLD_CASE_DEFAULT) == 0;
}

}  // namespace

ScopedRegexOnly::ScopedRegexOnly() : previous_(t_regex_only) {
  t_regex_only = true;
}
ScopedRegexOnly::~ScopedRegexOnly() {
  t_regex_only = previous_;
}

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
  for (const Part& p : *parts) {
    if (p.type == PartType::FixedText) continue;
    c.names_.push_back(p.name);  // in the order of the regular expression's groups
    c.bare_optional_.push_back(p.modifier == Modifier::Optional && p.prefix.empty() &&
                               p.suffix.empty());
  }

  if (!t_regex_only && c.compile_comparison(*parts)) return c;

  auto icu_syntax = translate_to_icu(generate_regular_expression(*parts, options).regex);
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

bool CompiledComponent::compile_comparison(const std::vector<Part>& parts) {
  if (std::all_of(parts.begin(), parts.end(),
                  [](const Part& p) { return p.type == PartType::FixedText && is_plain(p); })) {
    std::string text;
    for (const Part& p : parts) text += p.value;
    // ASCII text compares bytewise exactly as the regular expression compares code points.
    if (!is_ascii(text)) return false;
    kind_ = Kind::FixedText;
    fixed_text_ = std::move(text);
    return true;
  }
  const auto wildcard = std::find_if(parts.begin(), parts.end(),
                                     [](const Part& p) { return p.type != PartType::FixedText; });
  if (wildcard == parts.end() || wildcard->type != PartType::FullWildcard ||
      wildcard->modifier != Modifier::None) {
    return false;
  }
  std::string lead, trail;
  for (auto p = parts.begin(); p != parts.end(); ++p) {
    if (p == wildcard) continue;
    if (p->type != PartType::FixedText || !is_plain(*p)) return false;
    (p < wildcard ? lead : trail) += p->value;
  }
  lead += wildcard->prefix;
  trail.insert(0, wildcard->suffix);
  // Byte comparison equals the regular expression's only for ASCII text, and for text without
  // letters when case is ignored (case folding maps other code points onto ASCII letters).
  const auto comparable = [&](std::string_view s) {
    return is_ascii(s) && !(ignore_case_ && has_ascii_letter(s));
  };
  if (!comparable(lead) || !comparable(trail)) return false;
  kind_ = Kind::Wildcard;
  fixed_text_ = std::move(lead);
  trail_ = std::move(trail);
  return true;
}

bool CompiledComponent::match(std::string_view input,
                              std::vector<std::optional<std::string>>* groups) const {
  switch (kind_) {
    case Kind::Wildcard: {
      if (input.size() < fixed_text_.size() + trail_.size() || !input.starts_with(fixed_text_) ||
          !input.ends_with(trail_)) {
        return false;
      }
      const std::string_view middle =
          input.substr(fixed_text_.size(), input.size() - fixed_text_.size() - trail_.size());
      if (has_line_terminator(middle)) return false;
      if (groups) groups->assign(1, std::string(middle));
      return true;
    }
    case Kind::FixedText:
      if (ignore_case_ ? !equal_ignoring_case(input, fixed_text_) : input != fixed_text_) {
        return false;
      }
      if (groups) groups->clear();
      return true;
    case Kind::Regex:
      break;
  }
  return match_regex(input, groups);
}

bool CompiledComponent::match_regex(std::string_view input,
                                    std::vector<std::optional<std::string>>* groups) const {
  if (input.size() > INT32_MAX) return false;
  const Utf16Text text(input);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(regex_->matcher(text.text(), status));
  if (U_FAILURE(status) || !matcher) return false;
  matcher->setTimeLimit(kMatchStepLimit, status);
  if (U_FAILURE(status)) return false;
  // Running out of steps (U_REGEX_TIME_OUT) or backtracking stack is no match.
  if (!matcher->matches(status) || U_FAILURE(status)) return false;
  if (!groups) return true;
  groups->clear();
  int32_t count = matcher->groupCount();
  for (int32_t i = 1; i <= count && static_cast<size_t>(i) <= names_.size(); ++i) {
    int32_t start = matcher->start(i, status);
    int32_t end = matcher->end(i, status);
    // JavaScript rejects an empty iteration of "(x)?", so such a group stays unset.
    bool unset = start == end && bare_optional_[static_cast<size_t>(i - 1)];
    if (U_FAILURE(status) || start < 0 || unset) {
      status = U_ZERO_ERROR;
      groups->push_back(std::nullopt);
      continue;
    }
    const size_t from = text.byte_offset(start);
    groups->push_back(std::string(input.substr(from, text.byte_offset(end) - from)));
  }
  return true;
}

}  // namespace url::pattern
