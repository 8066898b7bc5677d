/*
 * Tests both directions of the local address helpers: building page URLs, and telling local
 * addresses from others.
 */
#include "platform/local/local_address.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(LocalPageUrl, PutsThePathUnderTheLocalRoot) {
  EXPECT_EQ(local_page_url("about.html"), "velmora://localhost/about.html");
  EXPECT_EQ(local_page_url("/about.html"), "velmora://localhost/about.html");
  EXPECT_EQ(local_page_url(""), "velmora://localhost/");
  // The space and "?" are escaped, so a name cannot end the path early and start a query.
  EXPECT_EQ(local_page_url("docs/a b?.html"), "velmora://localhost/docs/a%20b%3F.html");
}

TEST(IsLocalPageAddress, OnlyTheLocalSchemeAndHost) {
  struct Case {
    const char* href;
    bool local;
  };
  // The rejected cases add something right after the root: a longer host name, a port or user
  // info. They also cover another scheme, the root nested inside another URL, and the empty
  // string.
  const Case cases[] = {
      {"velmora://localhost/", true},
      {"velmora://localhost/about.html", true},
      {"velmora://localhost", true},
      {"velmora://localhost?x", true},
      {"velmora://localhost#top", true},
      {"velmora://localhost.evil.example/", false},
      {"velmora://localhost:8080/", false},
      {"velmora://user@localhost/", false},
      {"velmora://otherhost/", false},
      {"https://localhost/", false},
      {"http://velmora://localhost/", false},
      {"https://app.tovarel.com/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_local_page_address(c.href), c.local) << c.href;
}

}  // namespace
}  // namespace platform
