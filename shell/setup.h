// The setup hook: menu, status icon and the main window with the workspace.
#pragma once

#include <string>

#include "base/result.h"
#include "platform/window/window.h"
#include "url/url.h"

namespace platform {
class App;
}

namespace shell {

// Builds the menu, then the status icon, then opens the main window at the start address.
// Fails with the platform's error of the step that failed.
base::Status setup_shell(platform::App& app);

// The start address parsed, or the default workspace address when it does not parse.
url::Url parse_start_url(const std::string& start_url);

platform::WindowBuilder& set_main_window_title(platform::WindowBuilder& builder);
platform::WindowBuilder& set_main_min_size(platform::WindowBuilder& builder);

base::Status open_main_window(platform::App& app, const url::Url& address,
                              const std::string& data_folder);

}  // namespace shell
