// Building blocks of URL Pattern compilation, shared by the url_pattern*.cpp files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "url/url_pattern.h"

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace url::pattern {

// --- Tokenizer (url_pattern_tokenizer.cpp) ---

enum class TokenType : uint8_t {
  Open,           // "{"
  Close,          // "}"
  Regexp,         // "(...)", value without the parentheses
  Name,           // ":name", value without the colon
  Char,           // any other code point
  EscapedChar,    // "\x", value without the backslash
  OtherModifier,  // "?" or "+"
  Asterisk,       // "*"
  End,
  InvalidChar,  // only under the lenient policy
};

enum class TokenizePolicy : uint8_t { Strict, Lenient };

// index is the byte offset of the token in the input; value is UTF-8.
struct Token {
  TokenType type;
  size_t index;
  std::string value;
};

base::Result<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy);

bool is_valid_name_code_point(char32_t c, bool first);
// The first code point of UTF-8 text: U+FFFD for an ill-formed start, 0 for an empty text.
char32_t first_code_point(std::string_view text);

// --- Pattern parser (url_pattern_parser.cpp) ---

enum class PartType : uint8_t { FixedText, Regexp, SegmentWildcard, FullWildcard };
enum class Modifier : uint8_t { None, Optional, ZeroOrMore, OneOrMore };

struct Part {
  PartType type = PartType::FixedText;
  Modifier modifier = Modifier::None;
  std::string value;  // fixed text or regular expression
  std::string name;
  std::string prefix;
  std::string suffix;
};

struct Options {
  std::string delimiter;  // one code point or empty
  std::string prefix;     // one code point or empty
  bool ignore_case = false;
};

inline Options default_options() {
  return {};
}
inline Options hostname_options() {
  return {".", "", false};
}
inline Options pathname_options() {
  return {"/", "/", false};
}

// Canonicalises fixed text, prefixes and suffixes of one component.
using EncodingCallback = base::Result<std::string> (*)(std::string_view);

base::Result<std::vector<Part>> parse_pattern_string(std::string_view input, const Options& options,
                                                     EncodingCallback encode);

inline constexpr std::string_view kFullWildcardRegexp = ".*";
std::string segment_wildcard_regexp(const Options& options);
std::string escape_regexp_string(std::string_view input);
std::string escape_pattern_string(std::string_view input);
std::string_view modifier_string(Modifier modifier);

// --- Regular expression and pattern string (url_pattern_regex.cpp) ---

struct RegexAndNames {
  std::string regex;  // JavaScript syntax, anchored with ^ and $
  std::vector<std::string> names;
};

RegexAndNames generate_regular_expression(const std::vector<Part>& parts, const Options& options);
std::string generate_pattern_string(const std::vector<Part>& parts, const Options& options);

// Rewrites a JavaScript regular expression (flags "v") into ICU syntax with the same meaning,
// or fails where JavaScript would reject it.
base::Result<std::string> translate_to_icu(std::string_view js);

// --- Compiled component (url_pattern_component.cpp) ---

class CompiledComponent {
 public:
  static base::Result<CompiledComponent> compile(std::string_view input, EncodingCallback encode,
                                                 const Options& options);
  CompiledComponent();  // an empty pattern, matching only ""
  CompiledComponent(CompiledComponent&&) noexcept;
  CompiledComponent& operator=(CompiledComponent&&) noexcept;
  ~CompiledComponent();

  const std::string& pattern_string() const { return pattern_string_; }
  bool has_regexp_groups() const { return has_regexp_groups_; }
  const std::vector<std::string>& names() const { return names_; }

  // Whether matching goes through the regular expression rather than a comparison.
  bool uses_regex() const { return kind_ == Kind::Regex; }

  // On a match fills groups (one entry per name; nullopt for a group that did not take part).
  bool match(std::string_view input, std::vector<std::optional<std::string>>* groups) const;

 private:
  // FixedText compares with fixed_text_; Wildcard is fixed_text_, any run of characters but
  // line terminators, then trail_ (".*" with fixed text around it, the shape of "*" and
  // "*.example.com" and "/*").
  enum class Kind : uint8_t { FixedText, Wildcard, Regex };

  // Sets up FixedText or Wildcard when the parts allow it and their matching equals the
  // regular expression's; false leaves the regular expression to be built.
  bool compile_comparison(const std::vector<Part>& parts);
  // Kept out of match() so the comparison paths stay a small call.
  bool match_regex(std::string_view input, std::vector<std::optional<std::string>>* groups) const;

  Kind kind_ = Kind::FixedText;
  bool ignore_case_ = false;
  bool has_regexp_groups_ = false;
  std::string fixed_text_;
  std::string trail_;
  std::string pattern_string_;
  std::vector<std::string> names_;
  // Per group: whether it is "(x)?" without prefix or suffix, which JavaScript leaves unset
  // rather than empty when x could only match the empty string there.
  std::vector<bool> bare_optional_;
  std::unique_ptr<icu::RegexPattern> regex_;
};

// While alive on a thread, components compiled on that thread always build and use their
// regular expression, so tests can hold the comparison paths against it.
class ScopedRegexOnly {
 public:
  ScopedRegexOnly();
  ~ScopedRegexOnly();
  ScopedRegexOnly(const ScopedRegexOnly&) = delete;
  ScopedRegexOnly& operator=(const ScopedRegexOnly&) = delete;

 private:
  bool previous_;
};

// --- Canonicalisation and init processing (url_pattern_canonicalize.cpp) ---

base::Result<std::string> canonicalize_protocol(std::string_view value);
base::Result<std::string> canonicalize_username(std::string_view value);
base::Result<std::string> canonicalize_password(std::string_view value);
base::Result<std::string> canonicalize_hostname(std::string_view value);
base::Result<std::string> canonicalize_ipv6_hostname(std::string_view value);
base::Result<std::string> canonicalize_port(std::string_view value,
                                            std::optional<std::string_view> protocol = {});
base::Result<std::string> canonicalize_pathname(std::string_view value);
base::Result<std::string> canonicalize_opaque_pathname(std::string_view value);
base::Result<std::string> canonicalize_search(std::string_view value);
base::Result<std::string> canonicalize_hash(std::string_view value);

inline constexpr std::array<std::string_view, 6> kSpecialSchemes = {"ftp",   "file", "http",
                                                                    "https", "ws",   "wss"};
bool is_special_scheme(std::string_view scheme);

enum class InitType : uint8_t { Pattern, Url };
// Resolves an init record against its base URL and canonicalises it (type Url) or escapes
// base URL parts for use as pattern text (type Pattern). Type Url starts from empty strings.
base::Result<UrlPatternInit> process_init(const UrlPatternInit& init, InitType type);

// --- Constructor string parser (url_pattern_constructor_string.cpp) ---

base::Result<UrlPatternInit> parse_constructor_string(std::string_view input);

// Whether a compiled protocol component matches any special scheme.
bool protocol_matches_special_scheme(const CompiledComponent& protocol);

}  // namespace url::pattern
