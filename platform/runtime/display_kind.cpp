/*
 * Reports whether GDK talks to an X server, using the X11 type checks in builds with X11 support
 * and answering false otherwise, and reads the X server's last user time for focus requests.
 */
#include "platform/runtime/display_kind.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace platform {

bool is_x11_display([[maybe_unused]] GdkDisplay* display) {
#ifdef GDK_WINDOWING_X11
  return display != nullptr && GDK_IS_X11_DISPLAY(display);
#else
  return false;
#endif
}

bool is_x11_window([[maybe_unused]] GdkWindow* window) {
#ifdef GDK_WINDOWING_X11
  return window != nullptr && GDK_IS_X11_WINDOW(window);
#else
  return false;
#endif
}

guint32 x11_user_time([[maybe_unused]] GdkWindow* window) {
#ifdef GDK_WINDOWING_X11
  // A window that is not an X11 one, or a build without X11, falls through to GDK_CURRENT_TIME, so
  // callers can pass the result on either way.
  if (is_x11_window(window)) return gdk_x11_display_get_user_time(gdk_window_get_display(window));
#endif
  return GDK_CURRENT_TIME;
}

}  // namespace platform
