// The shell's page script that routes window.open to the open_in_new_window command.
#pragma once

#include <string_view>

#include "platform/window/window.h"

namespace shell {

// The script's text, compiled in from window_open_override.js.
std::string_view window_open_override_script();

// Appends the script to the builder's initialization scripts, for the main frame only.
platform::WindowBuilder& add_window_open_override(platform::WindowBuilder& builder);

}  // namespace shell
