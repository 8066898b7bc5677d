/*
 * Makes window labels from the wall clock: milliseconds since the epoch, written as the
 * secondary-label prefix followed by decimal digits. It also recognizes labels of that form.
 * free_window_label steps the millisecond value up until it finds a free label, so two windows
 * opened in the same millisecond get distinct labels.
 */
#include "shell/window_label.h"

#include <algorithm>

#include "context/constants.h"

namespace shell {

namespace {

using Millis = unsigned __int128;

// Milliseconds since the epoch without overflow for any timespec; 0 before the epoch.
Millis millis_since_epoch(const timespec& now) {
  if (now.tv_sec < 0) return 0;
  // tv_sec 2 with tv_nsec 999999999 gives 2999; the nanoseconds are truncated, not rounded.
  return static_cast<Millis>(now.tv_sec) * 1000 + static_cast<Millis>(now.tv_nsec) / 1'000'000;
}

std::string label_of(Millis ms) {
  std::string digits;
  // The do-while makes 0 yield the digit 0. Digits come out lowest first, hence the reverse: 120
  // gives 0, 2, 1, then 120.
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(ms % 10)));
    ms /= 10;
  } while (ms != 0);
  std::reverse(digits.begin(), digits.end());
  return std::string(velmora::kSecondaryLabelPrefix) + digits;
}

}  // namespace

timespec wall_clock() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

std::string make_window_label(const timespec& now) {
  return label_of(millis_since_epoch(now));
}

std::string make_window_label() {
  return make_window_label(wall_clock());
}

std::string free_window_label(const timespec& now,
                              const std::function<bool(std::string_view label)>& is_taken) {
  Millis ms = millis_since_epoch(now);
  std::string label = label_of(ms);
  while (is_taken(label)) label = label_of(++ms);
  return label;
}

bool is_secondary_window_label(std::string_view label) {
  const std::string_view prefix = velmora::kSecondaryLabelPrefix;
  // The prefix alone is refused: at least one digit must follow it.
  if (!label.starts_with(prefix) || label.size() == prefix.size()) return false;
  return std::all_of(label.begin() + static_cast<std::ptrdiff_t>(prefix.size()), label.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace shell
