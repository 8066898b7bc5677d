// Glob patterns for window and webview labels.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace context {

// A compiled label pattern. The whole label must match; characters compare by code point,
// case-sensitively. "*" matches any run of characters (empty and "/" included) and "?" exactly
// one character; every other character is literal. Character classes ("[...]") are not
// supported and fail to compile rather than being read literally, as is ill-formed UTF-8.
// Immutable; copies share the compiled form.
class Glob {
 public:
  static base::Result<Glob> compile(std::string_view pattern);

  bool matches(std::string_view label) const;
  const std::string& text() const;

  struct Compiled;

 private:
  explicit Glob(std::shared_ptr<const Compiled> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<const Compiled> impl_;
};

}  // namespace context
