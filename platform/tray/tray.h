// The status icon and its events: a StatusNotifierItem where a panel runs the watcher for them,
// else a GtkStatusIcon in an XEmbed tray.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/image/rgba_image.h"
#include "platform/runtime/app.h"

namespace platform {

enum class TrayEventKind { Click, DoubleClick, Enter, Move, Leave };
enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Up, Down };

struct TrayRect {
  double x = 0, y = 0, width = 0, height = 0;
};

struct TrayEvent {
  TrayEventKind kind = TrayEventKind::Click;
  std::string id;
  double x = 0, y = 0;
  TrayRect rect;
  MouseButton button = MouseButton::Left;
  ButtonState state = ButtonState::Up;
};

// Which kind of icon shows now. None while the choice is pending, and where neither can show
// (no watcher, and a display without an X tray: Wayland).
enum class TrayBackend { None, StatusNotifierItem, XEmbed };

class TrayIcon;
using TrayEventHandler = std::function<void(TrayIcon&, const TrayEvent&)>;

class TrayIconBuilder {
 public:
  // Assigns the id "{pid}-{counter}".
  explicit TrayIconBuilder(App app);
  TrayIconBuilder& icon(RgbaImage image);
  TrayIconBuilder& tooltip(std::string text);
  TrayIconBuilder& on_event(TrayEventHandler handler);  // replaces an earlier one
  // Registers the icon with the app; it stays for the app's life. Never waits on the bus: the
  // icon shows as soon as the bus has told whether a watcher is there (or the watcher's bound
  // has passed), and follows the watcher coming and going.
  base::Result<TrayIcon> build() &&;
  const std::string& id() const { return id_; }

 private:
  App app_;
  std::string id_;
  RgbaImage image_;
  std::string tooltip_;
  TrayEventHandler handler_;
};

class TrayIcon {
 public:
  struct State;
  explicit TrayIcon(std::shared_ptr<State> state) : state_(std::move(state)) {}
  const std::string& id() const;
  App& app() const;
  TrayBackend backend() const;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace platform
