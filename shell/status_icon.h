// The status icon that brings the workspace back, and its event handler.
#pragma once

#include "base/result.h"
#include "platform/runtime/app.h"
#include "platform/tray/tray.h"

namespace shell {

// The page event a click on the icon dispatches in the main window.
inline constexpr const char* kTrayClickScript =
    "window.dispatchEvent(new CustomEvent('velmora:tray-click'))";

// Makes the status icon from the compiled-in PNG and registers it for the app's life.
base::Status build_status_icon(platform::App& app);

// A left-button release shows and focuses the main window and tells its page; a left double
// click shows, focuses and maximizes it. Everything else does nothing.
void handle_tray_event(platform::TrayIcon& icon, const platform::TrayEvent& event);

}  // namespace shell
