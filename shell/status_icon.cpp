/*
 * Creates the status icon from the compiled-in PNG, with the product name as its tooltip, and
 * handles its events. A left click shows and focuses the main window and dispatches the tray-click
 * event in its page. A left double click shows, focuses and maximizes it.
 */
#include "shell/status_icon.h"

#include <string>

#include "context/constants.h"
#include "context/icon.h"
#include "platform/image/png.h"
#include "platform/window/window.h"

namespace shell {

namespace {

using platform::ButtonState;
using platform::MouseButton;
using platform::TrayEventKind;

// Each request's outcome is dropped: the next step runs whether or not it succeeded.
void click_action(platform::App& app) {
  auto main = app.window(velmora::kMainWindowLabel);
  // Does nothing when no main window exists.
  if (!main) return;
  (void)main->show();
  (void)main->focus();
  (void)main->eval(kTrayClickScript);
}

void double_click_action(platform::App& app) {
  auto main = app.window(velmora::kMainWindowLabel);
  if (!main) return;
  (void)main->show();
  (void)main->focus();
  (void)main->maximize();
}

}  // namespace

base::Status build_status_icon(platform::App& app) {
  platform::TrayIconBuilder builder(app);
  auto image = platform::decode_png_rgba(context::status_icon_png());
  // A PNG that fails to decode returns its error before any icon is built.
  if (!image.ok()) return base::fail(std::move(image).error());
  builder.icon(std::move(image).value())
      .tooltip(std::string(velmora::kProductName))
      .on_event(handle_tray_event);
  auto icon = std::move(builder).build();
  if (!icon.ok()) return base::fail(std::move(icon).error());
  return {};
}

void handle_tray_event(platform::TrayIcon& icon, const platform::TrayEvent& event) {
  switch (event.kind) {
    case TrayEventKind::Click:
      // Acting only on release means one press-and-release acts once.
      if (event.button == MouseButton::Left && event.state == ButtonState::Up) {
        click_action(icon.app());
      }
      return;
    case TrayEventKind::DoubleClick:
      if (event.button == MouseButton::Left) double_click_action(icon.app());
      return;
    // Hover events are listed so that the switch names every event kind.
    case TrayEventKind::Enter:
    case TrayEventKind::Move:
    case TrayEventKind::Leave:
      return;
  }
}

}  // namespace shell
