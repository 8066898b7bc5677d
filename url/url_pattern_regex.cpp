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
base::Result<std::string> translate_to_icu(std::string_view js) {
  static constexpr std::string_view kSyntax = "^$\\.*+?()[]{}|/";
  static constexpr std::string_view kClassPunctuators = "&-!#%,:;<=>@`~";
  static constexpr std::string_view kDigit = "[0-9]";
  static constexpr std::string_view kNotDigit = "[^0-9]";
  static constexpr std::string_view kWord = "[a-zA-Z0-9_]";
  static constexpr std::string_view kNotWord = "[^a-zA-Z0-9_]";
  static constexpr std::string_view kSpaceSet =
      "\\t\\n\\x{B}\\f\\r\\x{20}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}"
      "\\x{205F}\\x{3000}\\x{FEFF}";
  auto reject = [](std::string_view why) {
    return base::fail("invalid regular expression: " + std::string(why));
  };
  auto is_hex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  std::string out;
  out.reserve(js.size() + 16);
  int class_depth = 0;
  bool after_quantifier = false;
  for (size_t i = 0; i < js.size(); ++i) {
    char c = js[i];
    bool quantifier_here = false;
    if (c == '\\') {
      if (i + 1 >= js.size()) return reject("trailing backslash");
      char e = js[++i];
      switch (e) {
        case 'd':
          out += kDigit;
          break;
        case 'D':
          out += kNotDigit;
          break;
        case 'w':
          out += kWord;
          break;
        case 'W':
          out += kNotWord;
          break;
        case 's':
          out += "[" + std::string(kSpaceSet) + "]";
          break;
        case 'S':
          out += "[^" + std::string(kSpaceSet) + "]";
          break;
        case 'b':
          out += class_depth > 0 ? "\\x{8}" : "\\b";
          break;
        case 'B':
          if (class_depth > 0) return reject("\\B in a class");
          out += "\\B";
          break;
        case 'f':
        case 'n':
        case 'r':
        case 't':
        case 'v':
          out += e == 'v' ? std::string("\\x{B}") : std::string("\\") + e;
          break;
        case 'c':
          if (i + 1 >= js.size() || !std::isalpha(static_cast<unsigned char>(js[i + 1]))) {
            return reject("bad \\c escape");
          }
          out += "\\c";
          out += js[++i];
          break;
        case 'x':
          if (i + 2 >= js.size() || !is_hex(js[i + 1]) || !is_hex(js[i + 2])) {
            return reject("bad \\x escape");
          }
          out += "\\x";
          out += js.substr(i + 1, 2);
          i += 2;
          break;
        case 'u':
          if (i + 1 < js.size() && js[i + 1] == '{') {
            size_t close = js.find('}', i + 2);
            if (close == std::string_view::npos || close == i + 2) return reject("bad \\u{}");
            for (size_t k = i + 2; k < close; ++k) {
              if (!is_hex(js[k])) return reject("bad \\u{}");
            }
            out += "\\x{" + std::string(js.substr(i + 2, close - i - 2)) + "}";
            i = close;
          } else {
            if (i + 4 >= js.size()) return reject("bad \\u escape");
            for (size_t k = i + 1; k <= i + 4; ++k) {
              if (!is_hex(js[k])) return reject("bad \\u escape");
            }
            out += "\\u" + std::string(js.substr(i + 1, 4));
            i += 4;
          }
          break;
        case 'p':
        case 'P': {
          if (i + 1 >= js.size() || js[i + 1] != '{') return reject("bad property escape");
          size_t close = js.find('}', i + 2);
          if (close == std::string_view::npos) return reject("bad property escape");
          out += "\\";
          out += js.substr(i, close - i + 1);
          i = close;
          break;
        }
        case 'k':
          if (class_depth > 0 || i + 1 >= js.size() || js[i + 1] != '<') {
            return reject("bad \\k escape");
          }
          out += "\\k";
          break;
        case '0':
          if (i + 1 < js.size() && std::isdigit(static_cast<unsigned char>(js[i + 1]))) {
            return reject("octal escape");
          }
          out += "\\x{0}";
          break;
        default:
          if (e >= '1' && e <= '9' && class_depth == 0) {
            out += '\\';
            out += e;
          } else if (kSyntax.find(e) != std::string_view::npos ||
                     (class_depth > 0 && kClassPunctuators.find(e) != std::string_view::npos)) {
            out += '\\';
            out += e;
          } else {
            return reject(std::string("identity escape \\") + e);
          }
      }
    } else if (class_depth > 0) {
      if (c == '[') {
        ++class_depth;
        out += c;
        if (i + 1 < js.size() && js[i + 1] == '^') out += js[++i];
      } else if (c == ']') {
        --class_depth;
        out += c;
      } else if (c == ':' || c == '$' || c == '{' || c == '}' || c == '(' || c == ')' || c == '|' ||
                 c == '/') {
        out += '\\';
        out += c;
      } else {
        out += c;
      }
    } else {
      switch (c) {
        case '[':
          class_depth = 1;
          if (js.substr(i, 2) == "[]") {
            out += "[^\\x{0}-\\x{10FFFF}]";
            class_depth = 0;
            ++i;
          } else if (js.substr(i, 3) == "[^]") {
            out += "[\\x{0}-\\x{10FFFF}]";
            class_depth = 0;
            i += 2;
          } else {
            out += c;
            if (i + 1 < js.size() && js[i + 1] == '^') out += js[++i];
          }
          break;
        case '.':
          out += "[^\\n\\r\\x{2028}\\x{2029}]";
          break;
        case '$':
          out += "\\z";
          break;
        case '(':
          if (js.substr(i, 2) == "(?") {
            std::string_view rest = js.substr(i + 2);
            bool named = rest.size() > 1 && rest[0] == '<' && rest[1] != '=' && rest[1] != '!';
            if (!(rest.starts_with(":") || rest.starts_with("=") || rest.starts_with("!") ||
                  rest.starts_with("<=") || rest.starts_with("<!") || named)) {
              return reject("unsupported group");
            }
          }
          out += c;
          break;
        case '*':
        case '+':
        case '?':
        case '}':
          if (after_quantifier && c == '+') return reject("possessive quantifier");
          quantifier_here = c != '?' || !after_quantifier;
          out += c;
          break;
        default:
          out += c;
      }
    }
    if (class_depth > 0 && js.substr(i + 1, 3) == "\\q{") return reject("\\q in a class");
    after_quantifier = quantifier_here;
  }
  if (class_depth != 0) return reject("unterminated class");
  return out;
}

}  // namespace url::pattern
