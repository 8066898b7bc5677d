/*
 * Adds the compiled-in window.open override script to a window builder, for the main frame only.
 */
#include "shell/window_open_override.h"

#include <string>

namespace shell {

platform::WindowBuilder& add_window_open_override(platform::WindowBuilder& builder) {
  return builder.initialization_script(std::string(window_open_override_script()),
                                       /*main_frame_only=*/true);
}

}  // namespace shell
