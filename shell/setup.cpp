/*
 * Runs at app start as the setup hook: it builds the menu, then the status icon, then opens the
 * main window at the start address with the shared webview data folder. The first failing step's
 * status is returned and the later steps are skipped, so a failed menu leaves no icon and no
 * window.
 */
#include "shell/setup.h"

#include "base/fatal.h"
#include "context/constants.h"
#include "context/settings.h"
#include "platform/runtime/app.h"
#include "shell/app_menu.h"
#include "shell/data_folder.h"
#include "shell/start_url.h"
#include "shell/status_icon.h"
#include "shell/window_open_override.h"

namespace shell {

namespace {

constexpr double kMainWidth = 1280, kMainHeight = 800;
constexpr double kMainMinWidth = 800, kMainMinHeight = 600;

}  // namespace

// An address that fails to parse is replaced by the compiled-in default; base::fatal is reached
// only when that default fails to parse as well.
url::Url parse_start_url(const std::string& start_url) {
  auto parsed = url::parse(start_url);
  if (parsed.ok()) return std::move(parsed).value();
  auto fallback = url::parse(velmora::kDefaultWorkspaceUrl);
  if (!fallback.ok()) {
    // A compiled-in setting; the build guarantees it parses.
    base::fatal("the default workspace address does not parse");
  }
  return std::move(fallback).value();
}

platform::WindowBuilder& set_main_window_title(platform::WindowBuilder& builder) {
  return builder.title(std::string(velmora::kProductName));
}

platform::WindowBuilder& set_main_min_size(platform::WindowBuilder& builder) {
  return builder.min_inner_size(kMainMinWidth, kMainMinHeight);
}

base::Status open_main_window(platform::App& app, const url::Url& address,
                              const std::string& data_folder) {
  const std::string label(velmora::kMainWindowLabel);
  platform::WindowBuilder builder(app, label, platform::ExternalUrl{address.href()});
  // The window opens at 1280 by 800, is resizable and cannot shrink below 800 by 600.
  set_main_window_title(builder).inner_size(kMainWidth, kMainHeight);
  set_main_min_size(builder).resizable(true).center().data_folder(data_folder);
  add_window_open_override(builder);
  auto window = std::move(builder).build();
  if (!window.ok()) return base::fail(window.error());
  return {};
}

base::Status setup_shell(platform::App& app) {
  if (auto menu = build_app_menu(app); !menu.ok()) return menu;
  if (auto icon = build_status_icon(app); !icon.ok()) return icon;
  // The start address, which reads the keychain, is chosen only after the menu and the icon exist.
  const std::string start_url = choose_start_url();
  const std::string data_folder = webview_data_folder(app);
  return open_main_window(app, parse_start_url(start_url), data_folder);
}

}  // namespace shell
