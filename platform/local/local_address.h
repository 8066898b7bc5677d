// The address of the local pages: velmora://localhost/.
#pragma once

#include <string>
#include <string_view>

namespace platform {

inline constexpr std::string_view kLocalScheme = "velmora";
inline constexpr std::string_view kLocalHost = "localhost";

// The local address of a page path, e.g. "about.html" -> "velmora://localhost/about.html".
std::string local_page_url(std::string_view path);

// Whether a page address (as the engine serialises location.href) is one of the local pages:
// the local scheme and host, with no user, password or port.
bool is_local_page_address(std::string_view href);

}  // namespace platform
