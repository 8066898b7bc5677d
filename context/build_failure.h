// How a failed build of the application context ends the process.
#pragma once

#include <source_location>
#include <string_view>

namespace context {

// Writes the failure with the place of the build to standard error, then aborts.
[[noreturn]] void fail_build(std::string_view error, const std::source_location& where);

}  // namespace context
