#pragma once

#include <gdk/gdk.h>

namespace platform {

// Whether GDK talks to an X server here. Some requests exist only there: an XEmbed tray icon, the
// functions a window offers its window manager. Kept out of line so that Xlib's macros (None,
// Status, Window) stay out of the files that ask.
bool is_x11_display(GdkDisplay* display);
bool is_x11_window(GdkWindow* window);

}  // namespace platform
