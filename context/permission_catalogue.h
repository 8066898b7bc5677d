// The catalogue of the permissions of the platform's built-in page commands.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace context {

// Ordered byte-wise; std::less<> on std::string compares bytes with the prefix rule.
template <class T>
using OrderedMap = std::map<std::string, T, std::less<>>;

// Inserts or replaces; a replaced value is handed back.
template <class T>
std::optional<T> insert_or_replace(OrderedMap<T>& map, std::string key, T value) {
  auto [it, inserted] = map.try_emplace(std::move(key), std::move(value));
  if (inserted) return std::nullopt;
  std::optional<T> previous(std::move(it->second));
  it->second = std::move(value);
  return previous;
}

using JsonText = std::string;  // one serialised JSON value

enum class PlatformKind : uint8_t { Linux, MacOs, Windows, Android, Ios };

struct Permission {
  std::string identifier;
  std::vector<std::string> commands_allowed;
  std::vector<std::string> commands_denied;
  std::optional<std::string> description;
  std::optional<std::vector<JsonText>> scope_allowed;
  std::optional<std::vector<JsonText>> scope_denied;
  std::optional<std::vector<PlatformKind>> platforms;
  std::optional<uint64_t> version;  // > 0 when present
};

struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> permissions;  // identifiers, or "namespace:set" references
};

struct PluginPermissions {
  std::optional<PermissionSet> default_set;
  std::optional<JsonText> scope_schema;
  OrderedMap<Permission> permissions;
  OrderedMap<PermissionSet> named_sets;
};

// Namespace ("core", "core:window", "shell", ...) to its permissions.
using PermissionCatalogue = OrderedMap<PluginPermissions>;

// The catalogue of the built-in commands: 11 namespaces, 164 commands, 328 permissions.
PermissionCatalogue build_permission_catalogue();

// The commands a list of references reaches, in the order reached (a command reached twice
// appears twice). A reference is "namespace:identifier", naming the namespace's set of that
// identifier ("default" is the default set) or else its permission.
struct ReachedCommand {
  std::string_view namespace_name;
  std::string_view command;
  bool allowed;  // false: denied
};
base::Result<std::vector<ReachedCommand>> expand_permissions(
    const PermissionCatalogue& catalogue, std::span<const std::string_view> references);

// The permission references of the application's one capability.
std::span<const std::string_view> capability_permissions();

}  // namespace context
