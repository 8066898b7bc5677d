// Splits pattern text into tokens: names, regexp groups, braces, modifiers and characters.
#include <unicode/uchar.h>

#include "base/utf8.h"
#include "url/url_pattern_internal.h"

namespace url::pattern {

bool is_valid_name_code_point(char32_t c, bool first) {
  if (c == '$' || (first && c == '_')) return true;
  if (first) return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_START);
  return c == 0x200C || c == 0x200D ||
         u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_CONTINUE);
}

char32_t first_code_point(std::string_view text) {
  return text.empty() ? 0 : base::decode_utf8_or_replacement(text).value;
}

namespace {

class Tokenizer {
 public:
  Tokenizer(std::string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  base::Result<std::vector<Token>> run() {
    while (index_ < input_.size()) {
      seek_and_get_next(index_);
      base::Status step = next_token();
      if (!step) return base::fail(step.error());
    }
    add_token(TokenType::End, index_, index_, 0);
    return std::move(tokens_);
  }

 private:
  base::Status next_token() {
    switch (code_point_) {
      case '*':
        add_default(TokenType::Asterisk);
        return {};
      case '+':
      case '?':
        add_default(TokenType::OtherModifier);
        return {};
      case '\\': {
        if (index_ + 1 == input_.size()) return error(next_index_, index_);
        size_t escaped_index = next_index_;
        get_next();
        add_token(TokenType::EscapedChar, next_index_, escaped_index, next_index_ - escaped_index);
        return {};
      }
      case '{':
        add_default(TokenType::Open);
        return {};
      case '}':
        add_default(TokenType::Close);
        return {};
      case ':':
        return name();
      case '(':
        return regexp();
      default:
        add_default(TokenType::Char);
        return {};
    }
  }

  base::Status name() {
    size_t position = next_index_;
    size_t start = position;
    while (position < input_.size()) {
      seek_and_get_next(position);
      if (!is_valid_name_code_point(code_point_, position == start)) break;
      position = next_index_;
    }
    if (position <= start) return error(start, index_);
    add_token(TokenType::Name, position, start, position - start);
    return {};
  }

  base::Status regexp() {
    int depth = 1;
    size_t position = next_index_;
    size_t start = position;
    while (position < input_.size()) {
      seek_and_get_next(position);
      if (code_point_ > 0x7F) return error(start, index_);
      if (position == start && code_point_ == '?') return error(start, index_);
      if (code_point_ == '\\') {
        if (position + 1 == input_.size()) return error(start, index_);
        get_next();
        if (code_point_ > 0x7F) return error(start, index_);
        position = next_index_;
        continue;
      }
      if (code_point_ == ')') {
        if (--depth == 0) {
          position = next_index_;
          break;
        }
      } else if (code_point_ == '(') {
        ++depth;
        if (position + 1 == input_.size()) return error(start, index_);
        size_t temporary = next_index_;
        get_next();
        // Capturing groups inside a group would shift the group numbering.
        if (code_point_ != '?') return error(start, index_);
        next_index_ = temporary;
      }
      position = next_index_;
    }
    if (depth != 0) return error(start, index_);
    if (position - start <= 1) return error(start, index_);
    add_token(TokenType::Regexp, position, start, position - start - 1);
    return {};
  }

  void seek_and_get_next(size_t index) {
    next_index_ = index;
    get_next();
  }

  void get_next() {
    const auto decoded = base::decode_utf8_or_replacement(input_.substr(next_index_));
    code_point_ = decoded.value;
    next_index_ += decoded.length;
  }

  void add_token(TokenType type, size_t next_position, size_t value_position, size_t value_length) {
    tokens_.push_back({type, index_, std::string(input_.substr(value_position, value_length))});
    index_ = next_position;
  }

  void add_default(TokenType type) { add_token(type, next_index_, index_, next_index_ - index_); }

  base::Status error(size_t next_position, size_t value_position) {
    if (policy_ == TokenizePolicy::Strict) {
      return base::fail("invalid pattern text at offset " + std::to_string(index_));
    }
    add_token(TokenType::InvalidChar, next_position, value_position,
              next_position - value_position);
    return {};
  }

  std::string_view input_;
  TokenizePolicy policy_;
  std::vector<Token> tokens_;
  size_t index_ = 0;
  size_t next_index_ = 0;
  char32_t code_point_ = 0;
};

}  // namespace

base::Result<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy) {
  if (input.size() > INT32_MAX) return base::fail("pattern text too long");
  return Tokenizer(input, policy).run();
}

}  // namespace url::pattern
