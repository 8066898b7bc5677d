// The application runtime: a builder that collects the shell's registrations and an App
// handle over a GtkApplication. Everything runs on the GTK main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "context/app_context.h"
#include "platform/menu/menu.h"

typedef struct _GtkApplication GtkApplication;

namespace platform {

class App;
class PageCall;
class Window;

using SetupHook = std::function<base::Status(App&)>;
using MenuEventListener = std::function<void(App&, const std::string& item_id)>;
// Replies to the calls it handles. A call it leaves unanswered, when it returns, is one it does
// not know: the bridge answers it "Command {} not found".
using CommandHandler = std::function<void(PageCall&)>;

// A built-in facility, named by its namespace (e.g. "shell"): the commands
// "plugin:<namespace>|<command>".
class Facility {
 public:
  virtual ~Facility() = default;
  virtual std::string_view name() const = 0;
  // Handles "<command>" once the permission table allowed it, like a CommandHandler: a command
  // it does not know it leaves unanswered.
  virtual void handle(std::string_view command, PageCall& call) = 0;
};

class AppBuilder {
 public:
  // Draws the per-run invoke key from the system's random bytes.
  static base::Result<AppBuilder> create();
  AppBuilder(AppBuilder&&) noexcept;
  AppBuilder& operator=(AppBuilder&&) noexcept;
  ~AppBuilder();

  // Replaces a facility of the same name.
  AppBuilder& add_facility(std::unique_ptr<Facility> facility);
  AppBuilder& set_setup_hook(SetupHook hook);
  AppBuilder& add_menu_event_listener(MenuEventListener listener);
  AppBuilder& set_command_handler(CommandHandler handler);

  base::Result<App> build(context::AppContext context) &&;

  struct State;

 private:
  explicit AppBuilder(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// A shared handle; copies refer to the same application.
class App {
 public:
  // Runs the event loop (g_application_run) and gives its exit status. On the first activation
  // it calls the setup hook; a setup error writes "Failed to setup app: {}" and aborts.
  int run();

  const context::AppContext& context() const;

  std::optional<Window> window(std::string_view label) const;
  std::vector<Window> windows() const;

  // Installs the application menu; gives back the one it replaces.
  base::Result<std::optional<Menu>> set_menu(Menu menu);

  // Queues a task on the main thread.
  void run_on_main_thread(std::function<void()> task) const;

  // Home folder + "Library/Application Support" + bundle identifier; an error when no home
  // folder is known (HOME empty or unset and none in the user database).
  base::Result<std::string> app_data_folder() const;

  void quit() const;

  // Platform-internal: the native application, and objects kept alive for the app's life.
  GtkApplication* native() const;
  void retain(std::shared_ptr<void> object) const;

  struct State;
  explicit App(std::shared_ptr<State> state) : state_(std::move(state)) {}

 private:
  friend struct AppAccess;
  std::shared_ptr<State> state_;
};

}  // namespace platform
