/*
 * Exercises Result through a small parser returning a digit or an error text, then with a
 * move-only value and with the void form Status.
 */
#include "base/result.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

base::Result<int> parse_digit(char c) {
  if (c < '0' || c > '9') return base::fail(std::string("not a digit: ") + c);
  // For '7', c - '0' is 7; the int converts to Result<int> through the value constructor.
  return c - '0';
}

TEST(Result, CarriesValueOrError) {
  auto good = parse_digit('7');
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 7);
  auto bad = parse_digit('x');
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "not a digit: x");
  EXPECT_EQ(bad.value_or(-1), -1);
}

TEST(Result, MovesOnlyValuesAndVoid) {
  base::Result<std::unique_ptr<int>> owned = std::make_unique<int>(3);
  // The rvalue value() hands the unique_ptr over without copying it.
  std::unique_ptr<int> taken = std::move(owned).value();
  EXPECT_EQ(*taken, 3);
  base::Status done;
  EXPECT_TRUE(done.ok());
  base::Status failed = base::fail("nope");
  EXPECT_EQ(failed.error(), "nope");
}

}  // namespace
