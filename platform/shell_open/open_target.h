// Which addresses the shell-open facility hands to the system.
#pragma once

#include <string_view>

namespace platform {

// Whether target matches ^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+ (ICU regular expressions).
bool is_openable_target(std::string_view target);

}  // namespace platform
