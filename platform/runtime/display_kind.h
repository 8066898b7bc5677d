#pragma once

#include <gdk/gdk.h>

namespace platform {

// Whether GDK talks to an X server here. Some requests exist only there: an XEmbed tray icon, the
// functions a window offers its window manager. Kept out of line so that Xlib's macros (None,
// Status, Window) stay out of the files that ask.
bool is_x11_display(GdkDisplay* display);
bool is_x11_window(GdkWindow* window);
// The X server's time of the last user action on window's display, as focus requests take it;
// GDK_CURRENT_TIME where the window is not an X11 one.
guint32 x11_user_time(GdkWindow* window);

}  // namespace platform
