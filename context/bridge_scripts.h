// The page scripts of the bridge, compiled in as text from the platform's sources.
#pragma once

#include <string_view>

namespace context {

// Defines the global bridge object with core.invoke (platform/bridge/page_api.js).
std::string_view page_api_script();
// Adds the shell-open facility's member to it (platform/shell_open/shell_open_api.js).
std::string_view shell_open_script();

}  // namespace context
