#pragma once

#include <string>

namespace context {

// Where a calling page comes from: served by the platform itself, or a remote address.
struct PageOrigin {
  enum class Kind { Local, Remote };
  Kind kind = Kind::Remote;
  std::string url;  // the page's address (also kept for local pages)

  static PageOrigin local(std::string url = {}) { return {Kind::Local, std::move(url)}; }
  static PageOrigin remote(std::string url) { return {Kind::Remote, std::move(url)}; }
  bool is_local() const { return kind == Kind::Local; }
};

}  // namespace context
