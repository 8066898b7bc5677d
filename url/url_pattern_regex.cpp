// From a part list to its regular expression (JavaScript syntax) and its pattern string, and
// the rewrite of JavaScript regular expressions into ICU's dialect.
#include <cctype>

#include "url/url_pattern_internal.h"

namespace url::pattern {

RegexAndNames generate_regular_expression(const std::vector<Part>& parts, const Options& options) {
  RegexAndNames out;
  std::string& r = out.regex;
  r = "^";
  for (const Part& part : parts) {
    std::string_view modifier = modifier_string(part.modifier);
    if (part.type == PartType::FixedText) {
      if (part.modifier == Modifier::None) {
        r += escape_regexp_string(part.value);
      } else {
        r += "(?:" + escape_regexp_string(part.value) + ")";
        r += modifier;
      }
      continue;
    }
    out.names.push_back(part.name);
    std::string value = part.value;
    if (part.type == PartType::SegmentWildcard) {
      value = segment_wildcard_regexp(options);
    } else if (part.type == PartType::FullWildcard) {
      value = kFullWildcardRegexp;
    }
    bool single = part.modifier == Modifier::None || part.modifier == Modifier::Optional;
    if (part.prefix.empty() && part.suffix.empty()) {
      if (single) {
        r += "(" + value + ")";
        r += modifier;
      } else {
        r += "((?:" + value + ")";
        r += modifier;
        r += ")";
      }
      continue;
    }
    std::string prefix = escape_regexp_string(part.prefix);
    std::string suffix = escape_regexp_string(part.suffix);
    if (single) {
      r += "(?:" + prefix + "(" + value + ")" + suffix + ")";
      r += modifier;
      continue;
    }
    r += "(?:" + prefix + "((?:" + value + ")(?:" + suffix + prefix + "(?:" + value + "))*)" +
         suffix + ")";
    if (part.modifier == Modifier::ZeroOrMore) r += "?";
  }
  r += "$";
  return out;
}

namespace {

bool starts_with_ascii_digit(std::string_view s) {
  return !s.empty() && s[0] >= '0' && s[0] <= '9';
}

char32_t last_code_point(std::string_view text) {
  size_t i = text.size();
  while (i > 0 && (static_cast<unsigned char>(text[i - 1]) & 0xC0) == 0x80) --i;
  return i > 0 ? first_code_point(text.substr(i - 1)) : 0;
}

}  // namespace

std::string generate_pattern_string(const std::vector<Part>& parts, const Options& options) {
  std::string result;
  for (size_t i = 0; i < parts.size(); ++i) {
    const Part& part = parts[i];
    const Part* previous = i > 0 ? &parts[i - 1] : nullptr;
    const Part* next = i + 1 < parts.size() ? &parts[i + 1] : nullptr;
    if (part.type == PartType::FixedText) {
      if (part.modifier == Modifier::None) {
        result += escape_pattern_string(part.value);
      } else {
        result += '{';
        result += escape_pattern_string(part.value);
        result += '}';
        result += modifier_string(part.modifier);
      }
      continue;
    }
    bool custom_name = !starts_with_ascii_digit(part.name);
    bool needs_grouping =
        !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
    if (!needs_grouping && custom_name && part.type == PartType::SegmentWildcard &&
        part.modifier == Modifier::None && next && next->prefix.empty() && next->suffix.empty()) {
      // Keep the next part from being read as more of this name.
      if (next->type == PartType::FixedText) {
        needs_grouping = is_valid_name_code_point(first_code_point(next->value), false);
      } else {
        needs_grouping = starts_with_ascii_digit(next->name);
      }
    }
    if (!needs_grouping && part.prefix.empty() && previous &&
        previous->type == PartType::FixedText && !options.prefix.empty() &&
        last_code_point(previous->value) == first_code_point(options.prefix)) {
      needs_grouping = true;
    }
    if (needs_grouping) result += "{";
    result += escape_pattern_string(part.prefix);
    if (custom_name) {
      result += ':';
      result += part.name;
    }
    if (part.type == PartType::Regexp) {
      result += '(';
      result += part.value;
      result += ')';
    } else if (part.type == PartType::SegmentWildcard && !custom_name) {
      result += '(';
      result += segment_wildcard_regexp(options);
      result += ')';
    } else if (part.type == PartType::FullWildcard) {
      if (!custom_name &&
          (!previous || previous->type == PartType::FixedText ||
           previous->modifier != Modifier::None || needs_grouping || !part.prefix.empty())) {
        result += "*";
      } else {
        result += "(";
        result += kFullWildcardRegexp;
        result += ")";
      }
    }
    if (part.type == PartType::SegmentWildcard && custom_name && !part.suffix.empty() &&
        is_valid_name_code_point(first_code_point(part.suffix), false)) {
      result += "\\";
    }
    result += escape_pattern_string(part.suffix);
    if (needs_grouping) result += "}";
    result += modifier_string(part.modifier);
  }
  return result;
}

// JavaScript (flags "v", with "i" for ignore case) and ICU regular expressions differ in these
// places; the translation below rewrites or rejects them:
//
//   construct          JavaScript                         ICU                     here
//   .                  any but \n \r U+2028 U+2029        also not \v \f U+0085   explicit class
//   $                  end of input only                  also before a final     \z
//                                                         line terminator
//   \d \w (and \D \W)  ASCII only                         Unicode digits/words    explicit class
//   \s \S              JS WhiteSpace + LineTerminator     [\t\n\f\r\p{Z}]         explicit class
//   \0                 NUL                                octal escape prefix     \x{0}
//   \u{h..}            code point escape                  \x{h..}                 \x{h..}
//   [\b]               backspace                          not backspace           \x{8}
//   [:x:] in a class   literal characters                 POSIX property          \: escaped
//   \h \H \R \X \Q ..  syntax error                       accepted                rejected
//   \a \e \m ...       syntax error (identity escapes     some accepted           rejected
//                      only for syntax characters)
//   (?> (?# (?i) (?R)  syntax error (only (?: (?= (?!     atomic, comment, flags  rejected
//                      (?<= (?<! (?<name> exist)
//   x*+ x++ x?+        syntax error                       possessive quantifiers  rejected
//   \q{..} in a class  string literal                     not supported           rejected
//   i flag             simple case folding                full case folding       kept (ICU's)
//                      ("ß" does not match "ss")          ("ß" matches "ss")
namespace {

constexpr std::string_view kSyntax = "^$\\.*+?()[]{}|/";
constexpr std::string_view kClassPunctuators = "&-!#%,:;<=>@`~";
constexpr std::string_view kDigit = "[0-9]";
constexpr std::string_view kNotDigit = "[^0-9]";
constexpr std::string_view kWord = "[a-zA-Z0-9_]";
constexpr std::string_view kNotWord = "[^a-zA-Z0-9_]";
constexpr std::string_view kSpaceSet =
    "\\t\\n\\x{B}\\f\\r\\x{20}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}"
    "\\x{205F}\\x{3000}\\x{FEFF}";

base::Failure<std::string> reject(std::string_view why) {
  return base::fail("invalid regular expression: " + std::string(why));
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// One left-to-right pass; i_ stands on the character being translated, and each part leaves it
// on the last character it consumed.
class IcuTranslation {
 public:
  explicit IcuTranslation(std::string_view js) : js_(js) { out_.reserve(js.size() + 16); }

  base::Result<std::string> run() {
    bool after_quantifier = false;
    for (i_ = 0; i_ < js_.size(); ++i_) {
      bool quantifier_here = false;
      base::Status step;
      if (js_[i_] == '\\') {
        step = escape();
      } else if (class_depth_ > 0) {
        in_class();
      } else {
        step = outside_class(after_quantifier, quantifier_here);
      }
      if (!step) return base::fail(step.error());
      if (class_depth_ > 0 && js_.substr(i_ + 1, 3) == "\\q{") return reject("\\q in a class");
      after_quantifier = quantifier_here;
    }
    if (class_depth_ != 0) return reject("unterminated class");
    return std::move(out_);
  }

 private:
  // A backslash and what it escapes, inside or outside a class.
  base::Status escape() {
    if (i_ + 1 >= js_.size()) return reject("trailing backslash");
    const char e = js_[++i_];
    switch (e) {
      case 'd':
        out_ += kDigit;
        break;
      case 'D':
        out_ += kNotDigit;
        break;
      case 'w':
        out_ += kWord;
        break;
      case 'W':
        out_ += kNotWord;
        break;
      case 's':
        out_ += "[" + std::string(kSpaceSet) + "]";
        break;
      case 'S':
        out_ += "[^" + std::string(kSpaceSet) + "]";
        break;
      case 'b':
        out_ += class_depth_ > 0 ? "\\x{8}" : "\\b";
        break;
      case 'B':
        if (class_depth_ > 0) return reject("\\B in a class");
        out_ += "\\B";
        break;
      case 'f':
      case 'n':
      case 'r':
      case 't':
      case 'v':
        out_ += e == 'v' ? std::string("\\x{B}") : std::string("\\") + e;
        break;
      case 'c':
        if (i_ + 1 >= js_.size() || !std::isalpha(static_cast<unsigned char>(js_[i_ + 1]))) {
          return reject("bad \\c escape");
        }
        out_ += "\\c";
        out_ += js_[++i_];
        break;
      case 'x':
        if (i_ + 2 >= js_.size() || !is_hex(js_[i_ + 1]) || !is_hex(js_[i_ + 2])) {
          return reject("bad \\x escape");
        }
        out_ += "\\x";
        out_ += js_.substr(i_ + 1, 2);
        i_ += 2;
        break;
      case 'u':
        return unicode_escape();
      case 'p':
      case 'P': {
        if (i_ + 1 >= js_.size() || js_[i_ + 1] != '{') return reject("bad property escape");
        size_t close = js_.find('}', i_ + 2);
        if (close == std::string_view::npos) return reject("bad property escape");
        out_ += "\\";
        out_ += js_.substr(i_, close - i_ + 1);
        i_ = close;
        break;
      }
      case 'k':
        if (class_depth_ > 0 || i_ + 1 >= js_.size() || js_[i_ + 1] != '<') {
          return reject("bad \\k escape");
        }
        out_ += "\\k";
        break;
      case '0':
        if (i_ + 1 < js_.size() && std::isdigit(static_cast<unsigned char>(js_[i_ + 1]))) {
          return reject("octal escape");
        }
        out_ += "\\x{0}";
        break;
      default:
        if (e >= '1' && e <= '9' && class_depth_ == 0) {
          out_ += '\\';
          out_ += e;
        } else if (kSyntax.find(e) != std::string_view::npos ||
                   (class_depth_ > 0 && kClassPunctuators.find(e) != std::string_view::npos)) {
          out_ += '\\';
          out_ += e;
        } else {
          return reject(std::string("identity escape \\") + e);
        }
    }
    return {};
  }

  // \uXXXX or \u{X...}; i_ stands on the "u".
  base::Status unicode_escape() {
    if (i_ + 1 < js_.size() && js_[i_ + 1] == '{') {
      size_t close = js_.find('}', i_ + 2);
      if (close == std::string_view::npos || close == i_ + 2) return reject("bad \\u{}");
      for (size_t k = i_ + 2; k < close; ++k) {
        if (!is_hex(js_[k])) return reject("bad \\u{}");
      }
      out_ += "\\x{" + std::string(js_.substr(i_ + 2, close - i_ - 2)) + "}";
      i_ = close;
      return {};
    }
    if (i_ + 4 >= js_.size()) return reject("bad \\u escape");
    for (size_t k = i_ + 1; k <= i_ + 4; ++k) {
      if (!is_hex(js_[k])) return reject("bad \\u escape");
    }
    out_ += "\\u" + std::string(js_.substr(i_ + 1, 4));
    i_ += 4;
    return {};
  }

  // A character inside a class (flag "v" nests classes).
  void in_class() {
    const char c = js_[i_];
    if (c == '[') {
      ++class_depth_;
      out_ += c;
      if (i_ + 1 < js_.size() && js_[i_ + 1] == '^') out_ += js_[++i_];
    } else if (c == ']') {
      --class_depth_;
      out_ += c;
    } else if (c == ':' || c == '$' || c == '{' || c == '}' || c == '(' || c == ')' || c == '|' ||
               c == '/') {
      out_ += '\\';
      out_ += c;
    } else {
      out_ += c;
    }
  }

  // A character outside any class; quantifier_here tells the next step that it follows one.
  base::Status outside_class(bool after_quantifier, bool& quantifier_here) {
    const char c = js_[i_];
    switch (c) {
      case '[':
        class_depth_ = 1;
        if (js_.substr(i_, 2) == "[]") {
          out_ += "[^\\x{0}-\\x{10FFFF}]";
          class_depth_ = 0;
          ++i_;
        } else if (js_.substr(i_, 3) == "[^]") {
          out_ += "[\\x{0}-\\x{10FFFF}]";
          class_depth_ = 0;
          i_ += 2;
        } else {
          out_ += c;
          if (i_ + 1 < js_.size() && js_[i_ + 1] == '^') out_ += js_[++i_];
        }
        break;
      case '.':
        out_ += "[^\\n\\r\\x{2028}\\x{2029}]";
        break;
      case '$':
        out_ += "\\z";
        break;
      case '(':
        if (js_.substr(i_, 2) == "(?") {
          std::string_view rest = js_.substr(i_ + 2);
          bool named = rest.size() > 1 && rest[0] == '<' && rest[1] != '=' && rest[1] != '!';
          if (!(rest.starts_with(":") || rest.starts_with("=") || rest.starts_with("!") ||
                rest.starts_with("<=") || rest.starts_with("<!") || named)) {
            return reject("unsupported group");
          }
        }
        out_ += c;
        break;
      case '*':
      case '+':
      case '?':
      case '}':
        if (after_quantifier && c == '+') return reject("possessive quantifier");
        quantifier_here = c != '?' || !after_quantifier;
        out_ += c;
        break;
      default:
        out_ += c;
    }
    return {};
  }

  std::string_view js_;
  size_t i_ = 0;
  std::string out_;
  int class_depth_ = 0;
};

}  // namespace

base::Result<std::string> translate_to_icu(std::string_view js) {
  return IcuTranslation(js).run();
}

}  // namespace url::pattern
