// Turning the status icon's button events into TrayEvents. Platform-internal.
#pragma once

#include <gdk/gdk.h>

#include <optional>
#include <string>

#include "platform/tray/tray.h"

namespace platform {

// A press gives Click Down and a release Click Up, for buttons 1, 2 and 3 (Left, Middle,
// Right). The extra presses GDK adds for double and triple clicks, and other buttons, give
// nothing: a double click arrives as two Down-Up pairs.
std::optional<TrayEvent> tray_event_from_button(const GdkEventButton& event, const std::string& id,
                                                const TrayRect& icon_rect);

}  // namespace platform
