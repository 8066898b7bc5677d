/*
 * Checks that each draw gives 64 lower-case hex digits and differs from the next draw, and that
 * keys_equal accepts only texts equal in both length and content.
 */
#include "platform/runtime/invoke_key.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(InvokeKey, IsFreshHexEachDraw) {
  auto first = draw_invoke_key();
  auto second = draw_invoke_key();
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(first->size(), 64u);
  EXPECT_EQ(first->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(*first, *second);
}

TEST(InvokeKey, ComparesWholeTexts) {
  struct Case {
    const char *a, *b;
    bool equal;
  };
  // The unequal cases differ at the last byte, at the first byte and in length, so both the size
  // check and the whole loop are exercised.
  const Case cases[] = {
      {"abcd", "abcd", true}, {"abcd", "abce", false}, {"abcd", "abc", false},
      {"", "", true},         {"", "a", false},        {"bbcd", "abcd", false},
  };
  for (const auto& c : cases) EXPECT_EQ(keys_equal(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace platform
