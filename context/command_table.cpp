/*
 * Builds the permission table of page commands: expands the capability's permissions through the
 * catalogue, counts how often each command key is reached as allowed or as denied, and gives each
 * key that many copies of the grant block. lookup then refuses denied keys outright and otherwise
 * matches the key's grants against the calling window, webview and origin.
 */
#include "context/command_table.h"

namespace context {
namespace {

using BlockCounts = std::map<std::string, size_t, std::less<>>;

// Counts are iterated in key order, so emplace_hint at the end inserts in constant time; a key
// reached twice gets 2 * kBlockSize grants.
GrantMap expand_blocks(const BlockCounts& counts, const GrantBlockTemplate& block) {
  GrantMap map;
  for (const auto& [key, blocks] : counts) {
    std::vector<CommandGrant> grants;
    grants.reserve(blocks * GrantBlockTemplate::kBlockSize);
    for (size_t i = 0; i < blocks; ++i) block.append_block(grants);
    map.emplace_hint(map.end(), key, std::move(grants));
  }
  return map;
}

}  // namespace

std::string command_key(std::string_view namespace_name, std::string_view command) {
  constexpr std::string_view kCorePrefix = "core:";
  // Only a leading "core:" is dropped: "core:window" gives "plugin:window|...", while "core" and
  // "my:core:thing" stay whole.
  if (namespace_name.starts_with(kCorePrefix)) namespace_name.remove_prefix(kCorePrefix.size());
  std::string key;
  key.reserve(8 + namespace_name.size() + command.size());
  key.append("plugin:").append(namespace_name).append("|").append(command);
  return key;
}

base::Result<CommandPermissionTable> build_command_table(const PermissionCatalogue& catalogue,
                                                         const GrantBlockTemplate& block) {
  auto reached = expand_permissions(catalogue, capability_permissions());
  if (!reached) return base::fail(std::move(reached).error());

  BlockCounts allowed, denied;
  for (const ReachedCommand& command : *reached)
    ++(command.allowed ? allowed : denied)[command_key(command.namespace_name, command.command)];

  CommandPermissionTable table;
  table.allowed = expand_blocks(allowed, block);
  table.denied = expand_blocks(denied, block);
  return table;
}

std::vector<const CommandGrant*> CommandPermissionTable::lookup(std::string_view key,
                                                                std::string_view window_label,
                                                                std::string_view webview_label,
                                                                const PageOrigin& origin) const {
  // A denied key is refused whatever the allowed map holds for it.
  if (denied.contains(key)) return {};
  const auto entry = allowed.find(key);
  if (entry == allowed.end()) return {};
  return match_grants(entry->second, window_label, webview_label, origin);
}

}  // namespace context
