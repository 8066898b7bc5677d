// The per-run invoke key of the page bridge.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace platform {

// 32 bytes from the system's random source (getrandom), as 64 lower-case hex digits.
base::Result<std::string> draw_invoke_key();

// Compares in time independent of where the texts differ.
bool keys_equal(std::string_view a, std::string_view b);

}  // namespace platform
