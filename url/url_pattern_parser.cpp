// Turns the tokens of one component's pattern into a part list.
#include <algorithm>

#include "url/url_pattern_internal.h"

namespace url::pattern {

// Backslash-escapes each regular expression syntax byte, so "a.b/c" becomes "a\.b\/c"; bytes
// outside the set pass through unchanged.
std::string escape_regexp_string(std::string_view input) {
  std::string result;
  result.reserve(input.size());
  for (char c : input) {
    if (std::string_view(".+*?^${}()[]|/\\").find(c) != std::string_view::npos) result += '\\';
    result += c;
  }
  return result;
}

// Does the same for pattern syntax, so "a:b*" becomes "a\:b\*", while "/" and "." stay as they
// are.
std::string escape_pattern_string(std::string_view input) {
  std::string result;
  result.reserve(input.size());
  for (char c : input) {
    if (std::string_view("+*?:{}()\\").find(c) != std::string_view::npos) result += '\\';
    result += c;
  }
  return result;
}

std::string segment_wildcard_regexp(const Options& options) {
  // With delimiter "/" this is "[^\/]+?": one or more characters, matched lazily, up to the next
  // delimiter.
  return "[^" + escape_regexp_string(options.delimiter) + "]+?";
}

std::string_view modifier_string(Modifier modifier) {
  switch (modifier) {
    case Modifier::Optional:
      return "?";
    case Modifier::ZeroOrMore:
      return "*";
    case Modifier::OneOrMore:
      return "+";
    case Modifier::None:
      break;
  }
  return "";
}

namespace {

class PatternParser {
 public:
  PatternParser(std::vector<Token> tokens, const Options& options, EncodingCallback encode)
      : tokens_(std::move(tokens)),
        options_(options),
        encode_(encode),
        segment_wildcard_(segment_wildcard_regexp(options)) {}

  base::Result<std::vector<Part>> run() {
    while (index_ < tokens_.size()) {
      base::Status step = next_part();
      if (!step) return base::fail(step.error());
    }
    return std::move(parts_);
  }

 private:
  base::Status next_part() {
    // A part is read as an optional Char, then a Name, then a Regexp or Asterisk; in "/:id(\d+)"
    // the "/" is the Char, "id" the Name and "\d+" the Regexp.
    const Token* char_token = try_consume(TokenType::Char);
    const Token* name_token = try_consume(TokenType::Name);
    const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
    if (name_token || regexp_or_wildcard) {
      std::string prefix = char_token ? char_token->value : "";
      // A leading character becomes the prefix only when it equals the configured prefix: with
      // pathname options "/:id" gets prefix "/", while "-:id" keeps "-" as fixed text.
      if (!prefix.empty() && prefix != options_.prefix) {
        pending_fixed_ += prefix;
        prefix.clear();
      }
      // Fixed text before a group is emitted first so that parts stay in source order.
      if (auto s = flush_pending_fixed(); !s) return s;
      const Token* modifier = try_consume_modifier();
      return add_part(prefix, name_token, regexp_or_wildcard, "", modifier);
    }
    // A character followed by no group, or an escaped character, only extends the pending fixed
    // text, so a run such as "abc" becomes a single part.
    const Token* fixed = char_token ? char_token : try_consume(TokenType::EscapedChar);
    if (fixed) {
      pending_fixed_ += fixed->value;
      return {};
    }
    // A "{...}" group holds text, an optional name, a regexp or "*", more text, then "}" and an
    // optional modifier; a missing "}" is an error.
    if (try_consume(TokenType::Open)) {
      std::string prefix = consume_text();
      name_token = try_consume(TokenType::Name);
      regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
      std::string suffix = consume_text();
      if (!try_consume(TokenType::Close)) return unexpected_token();
      const Token* modifier = try_consume_modifier();
      return add_part(prefix, name_token, regexp_or_wildcard, suffix, modifier);
    }
    // Any other token can only be End, so a stray "}" or modifier fails here.
    if (auto s = flush_pending_fixed(); !s) return s;
    if (!try_consume(TokenType::End)) return unexpected_token();
    return {};
  }

  base::Status unexpected_token() const {
    // Reports offset 0 when the index has run past the tokens.
    size_t at = index_ < tokens_.size() ? tokens_[index_].index : 0;
    return base::fail("unexpected pattern text at offset " + std::to_string(at));
  }

  const Token* try_consume(TokenType type) {
    if (index_ >= tokens_.size() || tokens_[index_].type != type) return nullptr;
    return &tokens_[index_++];
  }

  const Token* try_consume_modifier() {
    const Token* token = try_consume(TokenType::OtherModifier);
    return token ? token : try_consume(TokenType::Asterisk);
  }

  const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
    const Token* token = try_consume(TokenType::Regexp);
    // A "*" right after a name is left for the modifier, so ":p*" is name p with ZeroOrMore, while
    // "*" alone is a full wildcard.
    if (!name_token && !token) token = try_consume(TokenType::Asterisk);
    return token;
  }

  std::string consume_text() {
    std::string result;
    while (true) {
      const Token* token = try_consume(TokenType::Char);
      if (!token) token = try_consume(TokenType::EscapedChar);
      if (!token) break;
      result += token->value;
    }
    return result;
  }

  base::Status flush_pending_fixed() {
    if (pending_fixed_.empty()) return {};
    // Pending text is encoded as a whole, so the callback sees each run of fixed text once.
    auto encoded = encode_(pending_fixed_);
    if (!encoded) return base::fail(encoded.error());
    pending_fixed_.clear();
    Part part;
    part.value = std::move(*encoded);
    parts_.push_back(std::move(part));
    return {};
  }

  base::Status add_part(const std::string& prefix, const Token* name_token,
                        const Token* regexp_or_wildcard, const std::string& suffix,
                        const Token* modifier_token) {
    Modifier modifier = Modifier::None;
    if (modifier_token) {
      modifier = modifier_token->value == "?"   ? Modifier::Optional
                 : modifier_token->value == "*" ? Modifier::ZeroOrMore
                                                : Modifier::OneOrMore;
    }
    // A group with only text and no modifier, such as "{abc}", merges into the surrounding fixed
    // text.
    if (!name_token && !regexp_or_wildcard && modifier == Modifier::None) {
      pending_fixed_ += prefix;
      return {};
    }
    if (auto s = flush_pending_fixed(); !s) return s;
    if (!name_token && !regexp_or_wildcard) {
      // With a modifier, the text becomes its own FixedText part ("{abc}?" is an Optional "abc");
      // an empty "{}?" adds nothing.
      if (prefix.empty()) return {};
      auto encoded = encode_(prefix);
      if (!encoded) return base::fail(encoded.error());
      Part part;
      part.value = std::move(*encoded);
      part.modifier = modifier;
      parts_.push_back(std::move(part));
      return {};
    }
    std::string regexp_value;
    if (!regexp_or_wildcard) {
      regexp_value = segment_wildcard_;
    } else if (regexp_or_wildcard->type == TokenType::Asterisk) {
      regexp_value = kFullWildcardRegexp;
    } else {
      regexp_value = regexp_or_wildcard->value;
    }
    Part part;
    part.type = PartType::Regexp;
    part.modifier = modifier;
    // A regexp equal to the segment wildcard's text is stored as SegmentWildcard, so "/([^\/]+?)"
    // gives the same part type as a name alone.
    if (regexp_value == segment_wildcard_) {
      part.type = PartType::SegmentWildcard;
    } else if (regexp_value == kFullWildcardRegexp) {
      part.type = PartType::FullWildcard;
    } else {
      part.value = std::move(regexp_value);
    }
    if (name_token) {
      part.name = name_token->value;
    } else {
      // Unnamed groups are numbered in order from 0, across both regexps and wildcards.
      part.name = std::to_string(next_numeric_name_++);
    }
    // Names must be unique, numeric ones included, so "/:a/:a" fails.
    if (std::any_of(parts_.begin(), parts_.end(),
                    [&](const Part& p) { return p.name == part.name; })) {
      return base::fail("duplicate group name \"" + part.name + "\"");
    }
    auto encoded_prefix = encode_(prefix);
    if (!encoded_prefix) return base::fail(encoded_prefix.error());
    auto encoded_suffix = encode_(suffix);
    if (!encoded_suffix) return base::fail(encoded_suffix.error());
    part.prefix = std::move(*encoded_prefix);
    part.suffix = std::move(*encoded_suffix);
    parts_.push_back(std::move(part));
    return {};
  }

  std::vector<Token> tokens_;
  // Held by reference, so the options must outlive the parser, which parse_pattern_string keeps
  // within a single call.
  const Options& options_;
  EncodingCallback encode_;
  std::string segment_wildcard_;
  std::vector<Part> parts_;
  // Fixed text collected but not yet turned into a part.
  std::string pending_fixed_;
  size_t index_ = 0;
  unsigned next_numeric_name_ = 0;
};

}  // namespace

base::Result<std::vector<Part>> parse_pattern_string(std::string_view input, const Options& options,
                                                     EncodingCallback encode) {
  // Strict tokenizing fails on characters that the lenient constructor-string split accepts.
  auto tokens = tokenize(input, TokenizePolicy::Strict);
  if (!tokens) return base::fail(tokens.error());
  return PatternParser(std::move(*tokens), options, encode).run();
}

}  // namespace url::pattern
