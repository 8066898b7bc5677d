#include "shell/window_open_override.h"

#include <string>

#include "shell/window_open_override_script.h"

namespace shell {

platform::WindowBuilder& add_window_open_override(platform::WindowBuilder& builder) {
  return builder.initialization_script(std::string(kWindowOpenOverrideScript),
                                       /*main_frame_only=*/true);
}

}  // namespace shell
