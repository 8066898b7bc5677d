/*
 * Builds local page addresses from page paths and tells whether an address names the local root.
 * The check compares a text prefix, then requires that the host end exactly where the root does.
 */
#include "platform/local/local_address.h"

#include <glib.h>

namespace platform {

namespace {

std::string local_root() {
  return std::string(kLocalScheme) + "://" + std::string(kLocalHost);
}

}  // namespace

std::string local_page_url(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  std::string raw(path);
  g_autofree char* escaped =
      g_uri_escape_string(raw.c_str(), G_URI_RESERVED_CHARS_ALLOWED_IN_PATH, TRUE);
  return local_root() + "/" + escaped;
}

bool is_local_page_address(std::string_view href) {
  std::string root = local_root();
  if (!href.starts_with(root)) return false;
  // For example, a port suffix leaves ":8080/" here, and a longer host leaves ".example/", so both
  // are rejected.
  std::string_view rest = href.substr(root.size());
  // After the host: the path, or nothing but a query or fragment.
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace platform
