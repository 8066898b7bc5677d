#pragma once

#include <string>

namespace context {

// Where a calling page comes from: served by the platform itself, a remote origin, or a
// document whose origin is opaque (a sandboxed page, say), which no grant covers.
struct PageOrigin {
  enum class Kind { Local, Remote, Opaque };
  Kind kind = Kind::Remote;
  // Local: the page's address. Remote: its origin with the path "/", as "https://host/".
  std::string url;

  static PageOrigin local(std::string url = {}) { return {Kind::Local, std::move(url)}; }
  static PageOrigin remote(std::string url) { return {Kind::Remote, std::move(url)}; }
  static PageOrigin opaque() { return {Kind::Opaque, "null"}; }
  bool is_local() const { return kind == Kind::Local; }
  bool is_remote() const { return kind == Kind::Remote; }
};

}  // namespace context
