/*
 * Builds a TrayEvent from a GtkStatusIcon button press or release: the pointer's root coordinates,
 * the icon's id and rectangle, then the state from the event type and the button from its number.
 * An event that fits neither switch yields nothing.
 */
#include "platform/tray/tray_event.h"

namespace platform {

std::optional<TrayEvent> tray_event_from_button(const GdkEventButton& event, const std::string& id,
                                                const TrayRect& icon_rect) {
  TrayEvent out;
  out.kind = TrayEventKind::Click;
  out.id = id;
  out.x = event.x_root;
  out.y = event.y_root;
  out.rect = icon_rect;
  switch (event.type) {
    case GDK_BUTTON_PRESS:
      out.state = ButtonState::Down;
      break;
    case GDK_BUTTON_RELEASE:
      out.state = ButtonState::Up;
      break;
    default:  // GDK_2BUTTON_PRESS, GDK_3BUTTON_PRESS
      return std::nullopt;
  }
  switch (event.button) {
    case GDK_BUTTON_PRIMARY:
      out.button = MouseButton::Left;
      break;
    case GDK_BUTTON_MIDDLE:
      out.button = MouseButton::Middle;
      break;
    case GDK_BUTTON_SECONDARY:
      out.button = MouseButton::Right;
      break;
    default:
      return std::nullopt;
  }
  return out;
}

}  // namespace platform
