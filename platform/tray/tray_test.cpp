/*
 * Tests the two event mappings and the icon numbering. Button events and item method calls become
 * Click events with the expected button, state, id and position. Multi-click presses, other
 * buttons and other method names give nothing, and builders take ids "{pid}-1", "{pid}-2" in turn.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/tray/sni_item.h"
#include "platform/tray/tray.h"
#include "platform/tray/tray_event.h"

namespace platform {
namespace {

// Only the type, the button and the root position are set, and the rest is zeroed, so the x and y
// checked below can only come from x_root and y_root.
GdkEventButton button_event(GdkEventType type, guint button) {
  GdkEventButton event{};
  event.type = type;
  event.button = button;
  event.x_root = 1260;
  event.y_root = 12;
  return event;
}

TEST(TrayEventFromButton, ReportsPressesAndReleasesOfTheThreeButtons) {
  const struct {
    GdkEventType type;
    guint button;
    MouseButton want_button;
    ButtonState want_state;
  } cases[] = {
      {GDK_BUTTON_PRESS, 1, MouseButton::Left, ButtonState::Down},
      {GDK_BUTTON_RELEASE, 1, MouseButton::Left, ButtonState::Up},
      {GDK_BUTTON_PRESS, 2, MouseButton::Middle, ButtonState::Down},
      {GDK_BUTTON_RELEASE, 2, MouseButton::Middle, ButtonState::Up},
      {GDK_BUTTON_PRESS, 3, MouseButton::Right, ButtonState::Down},
      {GDK_BUTTON_RELEASE, 3, MouseButton::Right, ButtonState::Up},
  };
  // The rect passes through unchanged; the checks below compare only its x and width.
  const TrayRect rect{1257, 1, 22, 26};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " button " << c.button);
    auto event = tray_event_from_button(button_event(c.type, c.button), "42-1", rect);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->kind, TrayEventKind::Click);
    EXPECT_EQ(event->button, c.want_button);
    EXPECT_EQ(event->state, c.want_state);
    EXPECT_EQ(event->id, "42-1");
    EXPECT_EQ(event->x, 1260);
    EXPECT_EQ(event->y, 12);
    EXPECT_EQ(event->rect.x, rect.x);
    EXPECT_EQ(event->rect.width, rect.width);
  }
}

// Button 0 and buttons above 3 are refused even on a plain press or release, and GDK's extra
// double and triple presses are refused even for button 1.
TEST(TrayEventFromButton, IgnoresMultiClickPressesAndOtherButtons) {
  const struct {
    GdkEventType type;
    guint button;
  } cases[] = {
      {GDK_2BUTTON_PRESS, 1}, {GDK_3BUTTON_PRESS, 1}, {GDK_2BUTTON_PRESS, 3},
      {GDK_BUTTON_PRESS, 0},  {GDK_BUTTON_PRESS, 4},  {GDK_BUTTON_RELEASE, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " button " << c.button);
    // No event results, so an empty rect is enough here.
    EXPECT_FALSE(tray_event_from_button(button_event(c.type, c.button), "42-1", {}).has_value());
  }
}

TEST(TrayEventFromItemCall, MapsTheHostsCallsToButtonReleases) {
  const struct {
    const char* method;
    MouseButton want_button;
  } cases[] = {
      {"Activate", MouseButton::Left},
      {"SecondaryActivate", MouseButton::Middle},
      {"ContextMenu", MouseButton::Right},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    auto event = tray_event_from_item_call(c.method, 17, -3, "42-1");
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->kind, TrayEventKind::Click);
    EXPECT_EQ(event->button, c.want_button);
    EXPECT_EQ(event->state, ButtonState::Up);
    EXPECT_EQ(event->id, "42-1");
    EXPECT_EQ(event->x, 17);
    EXPECT_EQ(event->y, -3);
  }
  // Names are matched exactly: lowercase "activate" is refused like Scroll, the empty name and an
  // unknown method.
  for (const char* method : {"Scroll", "activate", "", "ProvideXdgActivationToken"}) {
    SCOPED_TRACE(method);
    EXPECT_FALSE(tray_event_from_item_call(method, 0, 0, "42-1").has_value());
  }
}

// The counter is static to the process and never reset, so these ids hold only while no earlier
// test has made a builder. App(nullptr) is enough because the constructor only stores the app and
// takes the next id.
TEST(TrayIconBuilder, NumbersTheProcesssIconsFromOne) {
  // Building needs a running app; making builders does not.
  const std::string pid = std::to_string(getpid());
  EXPECT_EQ(TrayIconBuilder(App(nullptr)).id(), pid + "-1");
  EXPECT_EQ(TrayIconBuilder(App(nullptr)).id(), pid + "-2");
}

}  // namespace
}  // namespace platform
