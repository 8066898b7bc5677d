// Labels of secondary windows: "w" followed by wall-clock milliseconds since the Unix epoch.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace shell {

// "w" followed by the milliseconds of now since the Unix epoch; "w0" for a time before it.
std::string make_window_label(const timespec& now);
// The same for the wall clock (CLOCK_REALTIME).
std::string make_window_label();

// The label of now, or, when is_taken reports it, that of the first later millisecond whose
// label is free, so that two windows opened within one millisecond both open.
std::string free_window_label(const timespec& now,
                              const std::function<bool(std::string_view label)>& is_taken);

// The wall clock (CLOCK_REALTIME).
timespec wall_clock();

// Whether label has the form of the labels above: "w" and one or more decimal digits.
bool is_secondary_window_label(std::string_view label);

}  // namespace shell
