/*
 * Answers the page's "app" facility commands from the running app's context: its name, version and
 * identifier, and the WebKitGTK version the process runs on. The dispatcher passes handle the part
 * of the command after the facility name, and handle replies with the value as a JSON string.
 */
#include "platform/bridge/app_commands.h"

#include <webkit2/webkit2.h>

#include "context/semver.h"
#include "platform/bridge/page_call.h"
#include "platform/bridge/request.h"

namespace platform {

namespace {

std::string engine_version() {
  return std::to_string(webkit_get_major_version()) + "." +
         std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

class AppFacility final : public Facility {
 public:
  std::string_view name() const override { return "app"; }

  void handle(std::string_view command, PageCall& call) override {
    const context::AppContext& context = call.app().context();
    std::optional<std::string> answer;
    if (command == "name") {
      answer = context.identity.name;
    } else if (command == "version") {
      answer = context::to_string(context.identity.version);
    } else if (command == "identifier") {
      answer = context.config.identifier;
    } else if (command == "platform_version") {
      answer = engine_version();
    }
    // An unknown command leaves the call unanswered, so the dispatcher then replies "Command ...
    // not found".
    if (answer) call.reply(CommandReply::success(json_string(*answer)));
  }
};

}  // namespace

std::unique_ptr<Facility> make_app_facility() {
  return std::make_unique<AppFacility>();
}

}  // namespace platform
