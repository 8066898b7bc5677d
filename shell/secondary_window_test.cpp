/*
 * Checks the cap on secondary windows at its edges, and which labels count as secondary.
 */
#include "shell/secondary_window.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/window_label.h"

namespace shell {
namespace {

// Secondary-form labels that differ by index; index 0 gives w1765800000100.
std::vector<std::string> secondaries(size_t count) {
  std::vector<std::string> labels;
  for (size_t i = 0; i < count; ++i) labels.push_back("w1765800000" + std::to_string(100 + i));
  return labels;
}

std::vector<std::string> plus(std::vector<std::string> labels,
                              const std::vector<std::string>& more) {
  labels.insert(labels.end(), more.begin(), more.end());
  return labels;
}

// limit - 1 secondary windows plus other windows still leave room; limit secondary windows leave
// none, whatever else is open.
TEST(RoomForSecondaryWindow, CountsOnlySecondaryWindowsUpToTheLimit) {
  const size_t limit = kMaxSecondaryWindows;
  const struct {
    std::vector<std::string> open;
    bool room;
  } cases[] = {
      {{}, true},
      {{"main", "about"}, true},
      {plus(secondaries(limit - 1), {"main", "about"}), true},
      {plus(secondaries(limit), {"main"}), false},
      {secondaries(limit + 3), false},
      // Labels of other forms are not secondary windows.
      {plus(secondaries(limit - 1), {"w", "wx1", "w12a", "W12", "main2", "about"}), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(room_for_secondary_window(c.open), c.room) << c.open.size() << " windows";
  }
}

TEST(IsSecondaryWindowLabel, TakesWAndDigitsOnly) {
  // The 22-digit label shows there is no bound on the number of digits.
  for (std::string_view label : {"w0", "w1765800000123", "w9223372036854775807999"}) {
    EXPECT_TRUE(is_secondary_window_label(label)) << label;
  }
  for (std::string_view label : {"", "w", "main", "about", "W1", "w1a", "w-1", " w1", "ww1"}) {
    EXPECT_FALSE(is_secondary_window_label(label)) << label;
  }
}

}  // namespace
}  // namespace shell
