// The shell's start-up with every step of the setup hook timed: the same builder, context
// thread, application and setup steps as the shell, in the same order, with a clock read
// between steps. Prints one line "SETUP {json}" once the main window is built; times are
// milliseconds since the Unix epoch, so that they line up with the harness's clock and the fake
// server's log.
//
//   setup_bench
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "context/embedded_pages.h"
#include "platform/runtime/app.h"
#include "platform/shell_open/shell_open.h"
#include "shell/app_menu.h"
#include "shell/commands.h"
#include "shell/context_thread.h"
#include "shell/data_folder.h"
#include "shell/grant_block.h"
#include "shell/keystore.h"
#include "shell/setup.h"
#include "shell/start_url.h"
#include "shell/status_icon.h"

namespace {

double now_ms() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

struct Mark {
  std::string name;
  double at_ms;
};
std::vector<Mark> marks;

void mark(const char* name) {
  marks.push_back({name, now_ms()});
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "setup_bench: %s\n", what.c_str());
  std::exit(1);
}

base::Status timed_setup(platform::App& app) {
  mark("hook");
  if (auto menu = shell::build_app_menu(app); !menu.ok()) return menu;
  mark("menu");
  if (auto icon = shell::build_status_icon(app); !icon.ok()) return icon;
  mark("status_icon");
  const std::string start_url = shell::choose_start_url(
      [](std::string_view key) {
        auto value = shell::keystore_get(key);
        mark(key == "auth_token" ? "read_auth_token" : "read_base_url");
        return value;
      },
      shell::grant_block());
  const std::string data_folder = shell::webview_data_folder(app);
  mark("data_folder");
  auto opened = shell::open_main_window(app, shell::parse_start_url(start_url), data_folder);
  mark("main_window");
  std::string json = "{";
  for (size_t i = 0; i < marks.size(); ++i) {
    json += (i == 0 ? "\"" : ", \"") + marks[i].name + "\": " + std::to_string(marks[i].at_ms);
  }
  json += "}";
  std::printf("SETUP %s\n", json.c_str());
  std::fflush(stdout);
  return opened;
}

}  // namespace

int main() {
  mark("main");
  auto created = platform::AppBuilder::create();
  if (!created.ok()) fail(created.error());
  platform::AppBuilder builder = std::move(created).value();
  builder.add_facility(platform::make_shell_open_facility())
      .set_setup_hook(timed_setup)
      .add_menu_event_listener(shell::handle_menu_event)
      .set_command_handler(shell::command_handler_entry);
  auto app_context = shell::build_app_context_on_thread(context::compiled_pages());
  if (!app_context.ok()) fail(app_context.error());
  mark("context");
  auto app = std::move(builder).build(std::move(app_context).value());
  if (!app.ok()) fail(app.error());
  mark("app_built");
  return app->run();
}
