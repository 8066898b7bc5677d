/*
 * Turns a page call into one of seven shell commands and answers it. The name is matched first.
 * Then the caller's window, web view and origin are checked against the grant block. Only after
 * that are arguments read and the keychain or window code run. Token and base URL are kept as two
 * keychain items under the application's service name. An unknown name gets no reply, so the
 * bridge can report it as not found.
 */
#include "shell/commands.h"

#include <array>

#include "base/json_string.h"
#include "context/constants.h"
#include "platform/bridge/page_call.h"
#include "shell/grant_block.h"
#include "shell/keystore.h"
#include "shell/secondary_window.h"

namespace shell {

namespace {

using platform::CommandReply;

struct NamedCommand {
  std::string_view name;
  Command command;
};

// Ordered by name length; the length picks the candidates, the bytes decide.
constexpr std::array<NamedCommand, 7> kCommands = {{
    {"get_token", Command::GetToken},
    {"is_desktop", Command::IsDesktop},
    {"store_token", Command::StoreToken},
    {"delete_token", Command::DeleteToken},
    {"get_base_url", Command::GetBaseUrl},
    {"store_base_url", Command::StoreBaseUrl},
    {"open_in_new_window", Command::OpenInNewWindow},
}};

// Store results carry no value: success replies with the JSON literal null, and failure replies
// with the status's error text.
void reply_status(platform::PageCall& call, const base::Status& status) {
  call.reply(status.ok() ? CommandReply::success("null") : CommandReply::failure(status.error()));
}

// Reads the page argument arg_key as a string and stores it under key. A missing or non-string
// argument is replied as a failure and nothing is written. For example, store_token reads "token"
// and writes kTokenKey.
void store_argument(platform::PageCall& call, const platform::keychain::Backend& keychain,
                    std::string_view arg_key, std::string_view key) {
  auto value = call.string_arg(arg_key);
  if (!value.ok()) return call.reply(CommandReply::failure(value.error()));
  reply_status(call, keystore_store(keychain, velmora::kKeystoreService, key, *value));
}

}  // namespace

// The size check is a cheap filter before the byte comparison. string_view keeps embedded NULs, so
// the 11-byte "is_desktop\0" matches no entry.
std::optional<Command> match_command(std::string_view name) {
  for (const auto& candidate : kCommands) {
    if (candidate.name.size() == name.size() && candidate.name == name) return candidate.command;
  }
  return std::nullopt;
}

// One matching grant is enough; an empty match list refuses.
bool caller_allowed(std::span<const context::CommandGrant> grants, std::string_view window_label,
                    std::string_view webview_label, const context::PageOrigin& origin) {
  return !context::match_grants(grants, window_label, webview_label, origin).empty();
}

void reply_optional_string(platform::PageCall& call,
                           const base::Result<std::optional<std::string>>& outcome) {
  if (!outcome.ok()) return call.reply(CommandReply::failure(outcome.error()));
  const auto& value = outcome.value();
  // A found value is quoted and escaped as a JSON string, and an absent one becomes the literal
  // null.
  call.reply(CommandReply::success(value ? base::json_string(*value) : "null"));
}

// Uses the Secret Service backend; the two-argument form takes any backend.
void dispatch_command(platform::PageCall& call) {
  dispatch_command(call, platform::keychain::secret_service());
}

void dispatch_command(platform::PageCall& call, const platform::keychain::Backend& keychain) {
  const std::string_view service = velmora::kKeystoreService;
  const auto command = match_command(call.command());
  // Unknown names return before the grant check, so even a refused caller only gets the bridge's
  // not-found answer.
  if (!command) return;

  // The refusal comes before the switch, so a caller outside the grants has no argument read and
  // no keychain item touched.
  if (!caller_allowed(grant_block(), call.window_label(), call.webview_label(), call.origin())) {
    call.reply(CommandReply::failure("Command " + call.command() + " not allowed by ACL"));
    return;
  }

  switch (*command) {
    case Command::GetToken:
      reply_optional_string(call, keystore_get(keychain, service, kTokenKey));
      break;
    case Command::IsDesktop:
      call.reply(CommandReply::success("true"));
      break;
    case Command::StoreToken:
      store_argument(call, keychain, "token", kTokenKey);
      break;
    case Command::DeleteToken:
      // Signing out removes both items whatever either removal gives.
      (void)keystore_delete(keychain, service, kTokenKey);
      (void)keystore_delete(keychain, service, kBaseUrlKey);
      call.reply(CommandReply::success("null"));
      break;
    case Command::GetBaseUrl:
      reply_optional_string(call, keystore_get(keychain, service, kBaseUrlKey));
      break;
    case Command::StoreBaseUrl:
      store_argument(call, keychain, "url", kBaseUrlKey);
      break;
    case Command::OpenInNewWindow:
      // Reading and checking the url argument is left to open_in_new_window.
      open_in_new_window(call);
      break;
  }
}

void command_handler_entry(platform::PageCall& call) {
  dispatch_command(call);
}

}  // namespace shell
