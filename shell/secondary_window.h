// Secondary windows: what window.open in a page of the shell leads to.
#pragma once

namespace platform {
class PageCall;
}

namespace shell {

// The page command: reads "url", opens it in a new window and replies null, or replies the
// argument, address or window error.
void open_in_new_window(platform::PageCall& call);

}  // namespace shell
