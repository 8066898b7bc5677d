/*
 * Starts the program. It registers the shell-open facility, the setup hook, the menu listener and
 * the command handler on the platform's app builder, then builds the app context on its own thread
 * from the compiled pages. Finally it builds the app and runs it.
 */
#include "shell/run_shell.h"

#include <cstdlib>
#include <string>

#include "base/fatal.h"
#include "context/embedded_pages.h"
#include "platform/bridge/page_call.h"
#include "platform/runtime/app.h"
#include "platform/shell_open/shell_open.h"
#include "shell/app_menu.h"
#include "shell/commands.h"
#include "shell/context_thread.h"
#include "shell/setup.h"

namespace shell {

namespace {

void menu_event_entry(platform::App& app, const std::string& item_id) {
  handle_menu_event(app, item_id);
}

}  // namespace

void run_shell() {
  auto created = platform::AppBuilder::create();
  if (!created.ok()) base::fatal(created.error());
  platform::AppBuilder builder = std::move(created).value();
  builder.add_facility(platform::make_shell_open_facility())
      .set_setup_hook(setup_shell)
      .add_menu_event_listener(menu_event_entry)
      .set_command_handler(command_handler_entry);

  auto app_context = build_app_context_on_thread(context::compiled_pages());
  if (!app_context.ok()) base::fatal(app_context.error());

  // Every start-up failure goes to base::fatal; a run that starts ends the process through
  // std::exit with the event loop's status.
  auto app = std::move(builder).build(std::move(app_context).value());
  if (!app.ok()) base::fatal("error while running Velmora Workspace: " + app.error());
  std::exit(app->run());
}

}  // namespace shell
