/*
 * Tests label making against a table of edge times, checks that the wall clock now gives a
 * 13-digit label, and checks that free_window_label steps forward one millisecond at a time past
 * taken labels. Each test drives the functions directly; the is_taken callback is a lambda over a
 * set of live labels.
 */
#include "shell/window_label.h"

#include <cstdint>
#include <limits>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace shell {
namespace {

// Nanoseconds are truncated, not rounded. For example, {1, 999'999'999} is 1000 ms plus 999 ms,
// which gives "w1999". Any time before the epoch, down to the smallest time_t, clamps to "w0".
TEST(MakeWindowLabel, MillisecondsSinceTheEpoch) {
  const struct {
    timespec now;
    std::string label;
  } cases[] = {
      {{0, 0}, "w0"},
      {{0, 999'999}, "w0"},
      {{0, 1'000'000}, "w1"},
      {{1, 999'999'999}, "w1999"},
      {{-1, 0}, "w0"},
      {{-1, 500'000'000}, "w0"},  // half a second before the epoch
      {{std::numeric_limits<time_t>::min(), 0}, "w0"},
      // 2001-09-09 01:46:40 UTC: the first 13-digit label.
      {{999'999'999, 999'000'000}, "w999999999999"},
      {{1'000'000'000, 0}, "w1000000000000"},
      {{1'765'800'000, 123'456'789}, "w1765800000123"},
      // 2286-11-20 17:46:40 UTC: the first 14-digit label.
      {{9'999'999'999, 999'999'999}, "w9999999999999"},
      {{10'000'000'000, 0}, "w10000000000000"},
      // Beyond what 64-bit milliseconds can hold.
      {{std::numeric_limits<time_t>::max(), 999'999'999}, "w9223372036854775807999"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(make_window_label(c.now), c.label) << c.now.tv_sec << "s " << c.now.tv_nsec << "ns";
  }
}

// Thirteen digits hold from the 2001 case to the 2286 case in the table above, so a 14-character
// label is expected for the present.
TEST(MakeWindowLabel, WallClockGivesThirteenDigits) {
  const std::string label = make_window_label();
  ASSERT_EQ(label.size(), 14u) << label;
  EXPECT_EQ(label[0], 'w');
  EXPECT_EQ(label.find_first_not_of("0123456789", 1), std::string::npos) << label;
}

TEST(FreeWindowLabel, TakesTheNextFreeMillisecondOnACollision) {
  // 123'900'000 ns gives millisecond 123, because truncation keeps a time of 123.9 ms at 123
  // rather than 124.
  const timespec now{1'765'800'000, 123'900'000};
  const struct {
    std::set<std::string> live;
    std::string label;
  } cases[] = {
      {{}, "w1765800000123"},
      {{"w1765800000122", "main", "about"}, "w1765800000123"},
      {{"w1765800000123"}, "w1765800000124"},
      {{"w1765800000123", "w1765800000124", "w1765800000126"}, "w1765800000125"},
  };
  // The last case shows the search takes the first free millisecond: 123 and 124 are taken, 125 is
  // free, and 126 is never reached.
  for (const auto& c : cases) {
    EXPECT_EQ(free_window_label(
                  now, [&](std::string_view l) { return c.live.count(std::string(l)) > 0; }),
              c.label);
  }
  // Before the epoch every window starts at "w0".
  const std::set<std::string> live = {"w0", "w1"};
  // -5 s clamps to "w0". "w0" and "w1" are taken, so the search moves on to "w2".
  EXPECT_EQ(free_window_label({-5, 0},
                              [&](std::string_view l) { return live.count(std::string(l)) > 0; }),
            "w2");
}

}  // namespace
}  // namespace shell
