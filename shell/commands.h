// The shell's page commands, as the platform's bridge hands them over.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "context/grants.h"
#include "context/page_origin.h"
#include "platform/keychain/keychain.h"

namespace platform {
class PageCall;
}

namespace shell {

enum class Command {
  GetToken,
  IsDesktop,
  StoreToken,
  DeleteToken,
  GetBaseUrl,
  StoreBaseUrl,
  OpenInNewWindow,
};

// The command of exactly this name (byte for byte, whole length), or none.
std::optional<Command> match_command(std::string_view name);

// Whether grants let a page of origin in the given window and web view call the commands.
bool caller_allowed(std::span<const context::CommandGrant> grants, std::string_view window_label,
                    std::string_view webview_label, const context::PageOrigin& origin);

// Replies a stored text as a JSON string, none as null, an error as the failure.
void reply_optional_string(platform::PageCall& call,
                           const base::Result<std::optional<std::string>>& outcome);

// Runs one of the seven commands and sends its reply; any other name it leaves unanswered (the
// bridge then answers "Command {} not found").
void dispatch_command(platform::PageCall& call);
// The same over the given keychain, under the application's service name.
void dispatch_command(platform::PageCall& call, const platform::keychain::Backend& keychain);

// The page-command handler registered with the platform.
void command_handler_entry(platform::PageCall& call);

}  // namespace shell
