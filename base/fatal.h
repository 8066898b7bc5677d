// How the program ends on a fault it cannot answer: a line on standard error, then abort, so that
// the core dump and the test harness see the failure where it happened.
#pragma once

#include <string_view>

namespace base {

// Writes the message and a line break to standard error without allocating (it also serves a
// failed allocation), then aborts.
[[noreturn]] void fatal(std::string_view message);

}  // namespace base
