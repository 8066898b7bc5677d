// Secondary windows: what window.open in a page of the shell leads to.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {
class PageCall;
}

namespace shell {

// The page command: reads "url", opens it in a new window and replies null, or replies the
// argument, address or window error.
void open_in_new_window(platform::PageCall& call);

// Each secondary window holds a web process of its own; a page that calls window.open in a
// loop would otherwise open windows until memory runs out.
inline constexpr size_t kMaxSecondaryWindows = 20;

// Whether one more secondary window may open beside the open windows of these labels; other
// windows (main, about) do not count.
bool room_for_secondary_window(const std::vector<std::string>& open_labels);

}  // namespace shell
