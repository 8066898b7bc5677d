// Content types of the local pages, by file extension.
#pragma once

#include <string_view>

namespace platform {

struct ContentType {
  std::string_view mime;     // e.g. "text/html"
  std::string_view charset;  // "utf-8" for text types, else empty
};

// By the extension of path (case-insensitive); "application/octet-stream" when unknown.
ContentType content_type_for(std::string_view path);

}  // namespace platform
