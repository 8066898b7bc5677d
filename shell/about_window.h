// The small About window, labelled "about", showing the local page about.html.
#pragma once

#include <string>

#include "platform/runtime/app.h"

namespace shell {

// Focuses the About window when it is open, else opens it. Reports nothing.
void show_about_window(platform::App& app);

// "Sobre <product>": the About window's title and the menu item that opens it.
std::string about_title();

}  // namespace shell
