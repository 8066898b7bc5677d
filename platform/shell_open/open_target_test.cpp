/*
 * Table test of is_openable_target over accepted web, mail and phone addresses and over refused
 * schemes, upper case, leading characters, empty input and too-short hosts.
 */
#include "platform/shell_open/open_target.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(OpenableTarget, WebMailAndPhoneOnly) {
  struct Case {
    const char* target;
    bool openable;
  };
  const Case cases[] = {
      {"https://velmora.app", true},
      {"https://velmora.app/docs?q=1#x", true},
      {"http://example.com/", true},
      {"mailto:hola@tovarel.com", true},
      {"tel:+34600000000", false},  // "+" is no word character
      {"tel:600000000", true},
      {"https://", false},
      {"https://a", false},  // nothing after the first word character
      {"https://ab", true},
      {"https:///etc/passwd", false},
      {"HTTPS://velmora.app", false},
      {"ftp://example.com/", false},
      {"file:///etc/passwd", false},
      {"smb://server/share", false},
      {"javascript:alert(1)", false},
      {" https://velmora.app", false},
      {"xhttps://velmora.app", false},
      {"https://ünïcode.example/", true},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_openable_target(c.target), c.openable) << c.target;
}

}  // namespace
}  // namespace platform
