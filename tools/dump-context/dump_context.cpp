// Prints the built application context as JSON, for reviewing what the build compiled in.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <variant>

#include "context/app_context.h"

namespace {

using nlohmann::ordered_json;

// An unset optional becomes JSON null rather than an empty string, so unset and empty stay
// distinct.
ordered_json optional_text(const std::optional<std::string>& text) {
  return text ? ordered_json(*text) : ordered_json(nullptr);
}

// ordered_json keeps insertion order, so the keys print in the order listed here. The non-optional
// fields rely on the JSON conversions of their own types.
ordered_json dump_config(const context::AppConfig& config) {
  return {
      {"product_name", optional_text(config.product_name)},
      {"version", optional_text(config.version)},
      {"identifier", config.identifier},
      {"windows", config.windows},
      {"content_policy", optional_text(config.content_policy)},
      {"capabilities", config.capabilities},
      {"global_bridge", config.global_bridge},
      {"plugin_settings", config.plugin_settings},
      {"frontend_folder", config.frontend_folder},
      {"bundle_icons", config.bundle_icons},
  };
}

ordered_json dump_identity(const context::AppIdentity& identity) {
  return {
      {"name", identity.name},
      {"version", context::to_string(identity.version)},
      {"authors", identity.authors},
      {"description", identity.description},
      {"package_name", identity.package_name},
  };
}

// permission_count adds up the permissions of every namespace. For example, 3 namespaces holding
// 2, 0 and 5 give 7.
ordered_json dump_catalogue(const context::PermissionCatalogue& catalogue) {
  ordered_json namespaces = ordered_json::object();
  size_t permissions = 0;
  for (const auto& [name, entry] : catalogue) {
    ordered_json ids = ordered_json::array();
    for (const auto& [id, permission] : entry.permissions) ids.push_back(id);
    permissions += entry.permissions.size();
    // default_set is null for a namespace that has no default set.
    namespaces[name] = {
        {"default_set",
         entry.default_set ? ordered_json(entry.default_set->permissions) : ordered_json(nullptr)},
        {"permissions", ids},
    };
  }
  return {{"namespace_count", catalogue.size()},
          {"permission_count", permissions},
          {"namespaces", namespaces}};
}

ordered_json dump_grant(const context::CommandGrant& grant) {
  ordered_json windows = ordered_json::array();
  for (const auto& glob : grant.window_patterns) windows.push_back(glob.text());
  // Only RemoteOrigin is checked here, so any other origin prints as "local".
  const auto* remote = std::get_if<context::RemoteOrigin>(&grant.origin);
  return {{"origin", remote ? ordered_json(remote->pattern_text) : ordered_json("local")},
          {"windows", windows}};
}

ordered_json dump_table(const context::CommandPermissionTable& table) {
  ordered_json keys = ordered_json::object();
  size_t grants = 0, local = 0;
  for (const auto& [key, list] : table.allowed) {
    grants += list.size();
    for (const auto& grant : list)
      local += std::holds_alternative<context::LocalOrigin>(grant.origin);
    keys[key] = {{"grants", list.size()}};
  }
  ordered_json block = ordered_json::array();
  // The block samples the grants of the first key in the map's order. The size check runs after
  // each push, so 10 grants with a kBlockSize of 4 give the first 4.
  if (!table.allowed.empty())
    for (const auto& grant : table.allowed.begin()->second) {
      block.push_back(dump_grant(grant));
      if (block.size() == context::GrantBlockTemplate::kBlockSize) break;
    }
  // local never exceeds grants, so the unsigned subtraction for remote_grants cannot wrap.
  return {{"key_count", table.allowed.size()},
          {"grant_count", grants},
          {"local_grants", local},
          {"remote_grants", grants - local},
          {"denied_count", table.denied.size()},
          {"scope_count", table.scopes.size()},
          {"gates_app_commands", table.gates_app_commands},
          {"grant_block", block},
          {"allowed", keys}};
}

ordered_json dump_pages(const context::EmbeddedPages& pages) {
  ordered_json list = ordered_json::array();
  for (const auto& [path, stored] : pages.list()) {
    // bytes is the size of the page that lookup returns, or null when lookup finds nothing for a
    // listed path. compressed_bytes is the size of the stored form.
    const auto page = pages.lookup(path);
    list.push_back({{"path", path},
                    {"compressed_bytes", stored.size()},
                    {"bytes", page ? ordered_json(page->size()) : ordered_json(nullptr)}});
  }
  return list;
}

}  // namespace

int main() {
  // The context is built from the pages compiled into this binary, so the dump reflects what the
  // build embedded.
  const context::AppContext app = context::build_app_context(context::compiled_pages());
  ordered_json out = {
      {"config", dump_config(app.config)},
      {"identity", dump_identity(app.identity)},
      {"default_icon",
       {{"width", app.default_icon.width},
        {"height", app.default_icon.height},
        {"bytes", app.default_icon.rgba.size()}}},
      {"bridge_scripts", app.bridge_scripts ? app.bridge_scripts->size() : 0},
      {"catalogue", dump_catalogue(app.permissions.catalogue)},
      {"table", dump_table(app.permissions.table)},
      {"pages", dump_pages(app.pages)},
  };
  // dump(2) indents by two spaces, and puts adds the final newline.
  std::puts(out.dump(2).c_str());
  return 0;
}
