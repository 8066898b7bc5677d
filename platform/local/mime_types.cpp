/*
 * Maps a page path to its MIME type and charset by the extension of the last path segment. The
 * extension is lowercased and looked up linearly in a fixed table. Anything unmatched gets a
 * binary type with no charset.
 */
#include "platform/local/mime_types.h"

#include <array>
#include <cctype>
#include <string>

namespace platform {

namespace {

struct Entry {
  std::string_view extension;
  ContentType type;
};

constexpr std::array<Entry, 17> kTypes{{
    {"html", {"text/html", "utf-8"}},
    {"htm", {"text/html", "utf-8"}},
    {"css", {"text/css", "utf-8"}},
    {"js", {"text/javascript", "utf-8"}},
    {"mjs", {"text/javascript", "utf-8"}},
    {"json", {"application/json", "utf-8"}},
    {"txt", {"text/plain", "utf-8"}},
    {"svg", {"image/svg+xml", "utf-8"}},
    {"png", {"image/png", ""}},
    {"jpg", {"image/jpeg", ""}},
    {"jpeg", {"image/jpeg", ""}},
    {"gif", {"image/gif", ""}},
    {"webp", {"image/webp", ""}},
    {"ico", {"image/x-icon", ""}},
    {"woff", {"font/woff", ""}},
    {"woff2", {"font/woff2", ""}},
    {"wasm", {"application/wasm", ""}},
}};

}  // namespace

ContentType content_type_for(std::string_view path) {
  size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Searched only in the final segment, so a dot in a directory name is never taken as the
  // extension.
  size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string extension;
    // Only the text after the last dot counts: "archive.tar.gz" yields "gz", which is not in the
    // table.
    for (char c : name.substr(dot + 1)) {
      extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const auto& entry : kTypes) {
      if (entry.extension == extension) return entry.type;
    }
  }
  return {"application/octet-stream", ""};
}

}  // namespace platform
