// The page scripts of the bridge that the AppContext carries, compiled in as text.
#pragma once

#include <string_view>

namespace context {

// Defines the global bridge object with core.invoke (page_api.js).
std::string_view page_api_script();
// Adds the shell-open facility's member to it (shell_open_api.js).
std::string_view shell_open_script();

}  // namespace context
