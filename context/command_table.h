// The resolved grants of the platform's built-in page commands ("plugin:ns|cmd").
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "context/grants.h"
#include "context/permission_catalogue.h"

namespace context {

// Ordered byte-wise; std::less<> on std::string compares bytes with the prefix rule.
using GrantMap = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

struct CommandPermissionTable {
  GrantMap allowed;
  GrantMap denied;
  std::map<uint64_t, std::vector<std::string>> scopes;  // empty: no grant has a scope
  bool gates_app_commands = false;

  // The grants of the key that match the call; empty means refused.
  std::vector<const CommandGrant*> lookup(std::string_view key, std::string_view window_label,
                                          std::string_view webview_label,
                                          const PageOrigin& origin) const;
};

// "plugin:" + the namespace without a leading "core:" + "|" + the command.
std::string command_key(std::string_view namespace_name, std::string_view command);

// The table of the capability: its permission list expanded through the catalogue, one grant
// block for each time a command is reached.
base::Result<CommandPermissionTable> build_command_table(const PermissionCatalogue& catalogue,
                                                         const GrantBlockTemplate& block);

}  // namespace context
