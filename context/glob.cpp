#include "context/glob.h"

#include <vector>

#include "base/utf8.h"

namespace context {

struct Glob::Compiled {
  // The common shapes get a direct comparison; everything else walks the tokens.
  enum class Shape { Exact, Prefix, General };

  std::string text;
  Shape shape = Shape::General;
  std::string prefix;  // Prefix: the text before its one final "*"
};

namespace {

// Walks pattern and label by code point, remembering the last "*" to backtrack to.
// Linear in practice and never worse than O(pattern x label).
bool general_match(std::string_view pattern, std::string_view label) {
  size_t p = 0, l = 0;
  size_t star_p = std::string_view::npos, star_l = 0;
  while (l < label.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star_p = ++p;
      star_l = l;
      continue;
    }
    const auto label_cp = base::decode_utf8(label.substr(l));
    const size_t label_len = label_cp ? label_cp->length : 1;
    if (p < pattern.size()) {
      if (pattern[p] == '?') {
        ++p;
        l += label_len;
        continue;
      }
      const size_t pattern_len = base::decode_utf8(pattern.substr(p))->length;
      if (pattern.substr(p, pattern_len) == label.substr(l, label_len)) {
        p += pattern_len;
        l += label_len;
        continue;
      }
    }
    if (star_p == std::string_view::npos) return false;
    // Let the last "*" swallow one more character and retry from there.
    const auto skipped = base::decode_utf8(label.substr(star_l));
    star_l += skipped ? skipped->length : 1;
    l = star_l;
    p = star_p;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

base::Result<Glob> Glob::compile(std::string_view pattern) {
  auto compiled = std::make_shared<Compiled>();
  compiled->text = std::string(pattern);
  size_t stars = 0;
  bool has_question = false;
  for (size_t i = 0; i < pattern.size();) {
    const auto cp = base::decode_utf8(pattern.substr(i));
    if (!cp) return base::fail("invalid UTF-8 in glob pattern `" + std::string(pattern) + "`");
    if (cp->value == '[' || cp->value == ']')
      return base::fail("character classes are not supported in glob pattern `" +
                        std::string(pattern) + "`");
    stars += cp->value == '*';
    has_question = has_question || cp->value == '?';
    i += cp->length;
  }
  if (stars == 0 && !has_question) {
    compiled->shape = Compiled::Shape::Exact;
  } else if (stars == 1 && !has_question && pattern.back() == '*') {
    compiled->shape = Compiled::Shape::Prefix;
    compiled->prefix = std::string(pattern.substr(0, pattern.size() - 1));
  }
  return Glob(std::move(compiled));
}

bool Glob::matches(std::string_view label) const {
  switch (impl_->shape) {
    case Compiled::Shape::Exact:
      return label == impl_->text;
    case Compiled::Shape::Prefix:
      return label.starts_with(impl_->prefix);
    case Compiled::Shape::General:
      break;
  }
  return general_match(impl_->text, label);
}

const std::string& Glob::text() const {
  return impl_->text;
}

}  // namespace context
