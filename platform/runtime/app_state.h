// The shared state behind App handles. Platform-internal.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "context/app_context.h"
#include "platform/menu/menu.h"
#include "platform/runtime/app.h"
#include "platform/runtime/gobject_ptr.h"
#include "platform/window/web_contexts.h"

namespace platform {

struct WindowRecord {
  GObjectPtr<GtkWindow> window;
  WebKitWebView* web_view = nullptr;  // owned by window
};

struct App::State : std::enable_shared_from_this<App::State> {
  State(context::AppContext context, std::string invoke_key);
  ~State();
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  context::AppContext context;
  const std::string invoke_key;

  std::map<std::string, std::unique_ptr<Facility>, std::less<>> facilities;
  SetupHook setup_hook;
  std::vector<MenuEventListener> menu_listeners;
  CommandHandler command_handler;

  GObjectPtr<GtkApplication> gtk_app;
  bool setup_done = false;

  std::map<std::string, WindowRecord, std::less<>> windows;
  WebContexts web_contexts;
  std::optional<Menu> menu;
  std::vector<std::shared_ptr<void>> retained;

  // Destroys every window and drops what was kept for the app's life.
  void close_everything();
};

struct AppAccess {
  static App::State& state(const App& app) { return *app.state_; }
  static const std::shared_ptr<App::State>& shared(const App& app) { return app.state_; }
};

}  // namespace platform
