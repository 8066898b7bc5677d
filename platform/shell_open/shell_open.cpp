/*
 * The "shell" facility handles only "open". It reads the path argument and refuses a call whose
 * payload names a program or whose path is not an openable target. Any other path goes to GTK's
 * URI launcher, and the reply carries either GTK's error or null.
 */
#include "platform/shell_open/shell_open.h"

#include <gtk/gtk.h>

#include "platform/bridge/page_call.h"
#include "platform/shell_open/open_target.h"

namespace platform {

namespace {

bool names_a_program(const Payload& payload) {
  const auto* json = std::get_if<nlohmann::json>(&payload);
  if (json == nullptr || !json->is_object()) return false;
  auto with = json->find("with");
  // A "with" key that is present but null counts as naming no program, as does a payload that is
  // not a JSON object.
  return with != json->end() && !with->is_null();
}

class ShellOpen final : public Facility {
 public:
  std::string_view name() const override { return "shell"; }

  void handle(std::string_view command, PageCall& call) override {
    // Other commands are left unanswered, which the bridge reports as not found.
    if (command != "open") return;
    auto path = call.string_arg("path");
    if (!path.ok()) {
      call.reply(CommandReply::failure(path.error()));
      return;
    }
    if (names_a_program(call.payload())) {
      call.reply(CommandReply::failure("a page may not choose the program that opens an address"));
      return;
    }
    if (!is_openable_target(*path)) {
      call.reply(CommandReply::failure("the address `" + *path + "` may not be opened"));
      return;
    }
    // No parent window: GTK 3 exports a parent's handle for the portal and never frees it.
    g_autoptr(GError) error = nullptr;
    if (!gtk_show_uri_on_window(nullptr, path->c_str(), GDK_CURRENT_TIME, &error)) {
      call.reply(CommandReply::failure(error != nullptr ? error->message
                                                        : "the address could not be opened"));
      return;
    }
    call.reply(CommandReply::success("null"));
  }
};

}  // namespace

std::unique_ptr<Facility> make_shell_open_facility() {
  return std::make_unique<ShellOpen>();
}

}  // namespace platform
