/*
 * Checks content type lookup by extension, including uppercase names, dotted directories, double
 * extensions and paths without an extension.
 */
#include "platform/local/mime_types.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ContentType, ByExtension) {
  struct Case {
    const char* path;
    const char* mime;
    const char* charset;
  };
  // "/dir.html/file" and "/archive.tar.gz" confirm that only the last segment's last extension
  // counts.
  const Case cases[] = {
      {"/index.html", "text/html", "utf-8"},
      {"/ABOUT.HTML", "text/html", "utf-8"},
      {"/css/site.css", "text/css", "utf-8"},
      {"/app.js", "text/javascript", "utf-8"},
      {"/logo.svg", "image/svg+xml", "utf-8"},
      {"/icon.png", "image/png", ""},
      {"/data.json", "application/json", "utf-8"},
      {"/noextension", "application/octet-stream", ""},
      {"/dir.html/file", "application/octet-stream", ""},
      {"/archive.tar.gz", "application/octet-stream", ""},
  };
  for (const auto& c : cases) {
    ContentType type = content_type_for(c.path);
    EXPECT_EQ(type.mime, c.mime) << c.path;
    EXPECT_EQ(type.charset, c.charset) << c.path;
  }
}

}  // namespace
}  // namespace platform
