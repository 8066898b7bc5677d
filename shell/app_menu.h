// The application menu bar and its one item of the shell's own, About.
#pragma once

#include <string>

#include "base/result.h"
#include "platform/runtime/app.h"

namespace shell {

// The id of the About item, the one custom item of the menu.
inline constexpr const char* kAboutItemId = "about";

// Makes the menu and installs it as the application's menu bar.
base::Status build_app_menu(platform::App& app);

// The menu-event listener: "about" (exactly) opens or focuses the About window.
void handle_menu_event(platform::App& app, const std::string& item_id);

}  // namespace shell
