/*
 * Builds the catalogue of built-in command permissions from compact word lists, and expands
 * permission references against it. For each command of a namespace it makes an allow- and a deny-
 * permission, and the namespace's default set becomes a list of allow- identifiers. The "core"
 * namespace has only a default set, whose entries name other namespaces' default sets. Expander
 * walks references recursively, through sets into their entries and through permissions into their
 * commands. It records each command in the order reached and fails on an unknown namespace or
 * identifier, or on nesting deeper than kMaxSetDepth.
 */
#include "context/permission_catalogue.h"

namespace context {
namespace {

// One namespace: its commands in ascending byte order, and the commands of its default set
// in the set's own order (each entry is that command's allow permission); both lists are
// space-separated.
struct NamespaceData {
  std::string_view name;
  std::string_view commands;
  std::string_view default_commands;
};

// Calls each(word) for the space-separated words of a list.
template <class F>
void for_each_word(std::string_view list, F&& each) {
  // When end is 0 the list begins with a space, so the empty word is skipped rather than passed
  // on. npos takes the rest as the last word. For example, "a  b" yields "a", then "b".
  while (!list.empty()) {
    const size_t end = list.find(' ');
    if (end != 0) each(list.substr(0, end));
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
}

constexpr std::string_view kCoreNamespace = "core";

constexpr std::string_view kCoreDefaultSet =
    "core:path:default core:event:default core:window:default core:webview:default "
    "core:app:default core:image:default core:resources:default core:menu:default "
    "core:tray:default";

// Names follow "core" in byte order and ascend here, so each end() hint in
// build_permission_catalogue is right. An out-of-order entry would still be inserted correctly,
// only without the hint's benefit.
const NamespaceData kNamespaces[] = {
    {"core:app",
     "app_hide app_show bundle_type default_window_icon fetch_data_store_identifiers "
     "identifier name platform_version register_listener remove_data_store "
     "remove_listener set_app_theme set_dock_visibility version",
     "version name platform_version identifier bundle_type register_listener "
     "remove_listener"},
    {"core:event", "emit emit_to listen unlisten", "listen unlisten emit emit_to"},
    {"core:image", "from_bytes from_path new rgba size", "new from_bytes from_path rgba size"},
    {"core:menu",
     "append create_default get insert is_checked is_enabled items new popup prepend "
     "remove remove_at set_accelerator set_as_app_menu set_as_help_menu_for_nsapp "
     "set_as_window_menu set_as_windows_menu_for_nsapp set_checked set_enabled set_icon "
     "set_text text",
     "new append prepend insert remove remove_at items get popup create_default "
     "set_as_app_menu set_as_window_menu text set_text is_enabled set_enabled "
     "set_accelerator set_as_windows_menu_for_nsapp set_as_help_menu_for_nsapp is_checked "
     "set_checked set_icon"},
    {"core:path", "basename dirname extname is_absolute join normalize resolve resolve_directory",
     "resolve_directory resolve normalize join dirname extname basename is_absolute"},
    {"core:resources", "close", "close"},
    {"core:tray",
     "get_by_id new remove_by_id set_icon set_icon_as_template set_menu "
     "set_show_menu_on_left_click set_temp_dir_path set_title set_tooltip set_visible",
     "new get_by_id remove_by_id set_icon set_menu set_tooltip set_title set_visible "
     "set_temp_dir_path set_icon_as_template set_show_menu_on_left_click"},
    {"core:webview",
     "clear_all_browsing_data create_webview create_webview_window get_all_webviews "
     "internal_toggle_devtools print reparent set_webview_auto_resize "
     "set_webview_background_color set_webview_focus set_webview_position "
     "set_webview_size set_webview_zoom webview_close webview_hide webview_position "
     "webview_show webview_size",
     "get_all_webviews webview_position webview_size internal_toggle_devtools"},
    {"core:window",
     "available_monitors center close create current_monitor cursor_position destroy "
     "get_all_windows hide inner_position inner_size internal_toggle_maximize "
     "is_always_on_top is_closable is_decorated is_enabled is_focused is_fullscreen "
     "is_maximizable is_maximized is_minimizable is_minimized is_resizable is_visible "
     "maximize minimize monitor_from_point outer_position outer_size primary_monitor "
     "request_user_attention scale_factor set_always_on_bottom set_always_on_top "
     "set_background_color set_badge_count set_badge_label set_closable "
     "set_content_protected set_cursor_grab set_cursor_icon set_cursor_position "
     "set_cursor_visible set_decorations set_effects set_enabled set_focus set_focusable "
     "set_fullscreen set_icon set_ignore_cursor_events set_max_size set_maximizable "
     "set_min_size set_minimizable set_overlay_icon set_position set_progress_bar "
     "set_resizable set_shadow set_simple_fullscreen set_size set_size_constraints "
     "set_skip_taskbar set_theme set_title set_title_bar_style "
     "set_visible_on_all_workspaces show start_dragging start_resize_dragging theme title "
     "toggle_maximize unmaximize unminimize",
     "get_all_windows scale_factor inner_position outer_position inner_size outer_size "
     "is_fullscreen is_minimized is_maximized is_focused is_decorated is_resizable "
     "is_maximizable is_minimizable is_closable is_visible is_enabled title "
     "current_monitor primary_monitor monitor_from_point available_monitors "
     "cursor_position theme is_always_on_top internal_toggle_maximize"},
    {"shell", "execute kill open spawn stdin_write", "open"},
};

// "core:default" already reaches core:window:default, so listing it again reaches the window
// default commands a second time.
constexpr std::string_view kCapabilityPermissions[] = {
    "core:default",
    "core:window:default",
    "core:window:allow-create",
    "core:window:allow-close",
    "core:window:allow-maximize",
    "core:window:allow-minimize",
    "core:window:allow-set-title",
    "core:webview:allow-create-webview-window",
    "shell:allow-open",
};

constexpr std::string_view kDefaultSet = "default";
// References start at depth 0 and each step into a set entry adds 1. A set that reaches itself
// therefore fails once the depth passes 8 instead of recursing without end.
constexpr int kMaxSetDepth = 8;

// "allow-" / "deny-" and the command with "_" written "-".
std::string permission_identifier(std::string_view prefix, std::string_view command) {
  std::string identifier(prefix);
  identifier.reserve(prefix.size() + command.size());
  // "allow-" with "set_title" gives "allow-set-title".
  for (char c : command) identifier += c == '_' ? '-' : c;
  return identifier;
}

PermissionSet default_set(std::vector<std::string> entries) {
  // Every default set built here carries an empty description.
  return PermissionSet{std::string(kDefaultSet), std::string(), std::move(entries)};
}

PluginPermissions namespace_entry(const NamespaceData& data) {
  PluginPermissions entry;
  std::vector<std::string> defaults;
  for_each_word(data.default_commands, [&defaults](std::string_view command) {
    defaults.push_back(permission_identifier("allow-", command));
  });
  entry.default_set = default_set(std::move(defaults));

  // Every "allow-" identifier sorts before every "deny-" one, so both passes insert in
  // ascending order.
  for (const bool allow : {true, false}) {
    for_each_word(data.commands, [&entry, allow](std::string_view command) {
      Permission permission;
      // Each command yields two records, one listing it as allowed and one listing it as denied.
      permission.identifier = permission_identifier(allow ? "allow-" : "deny-", command);
      (allow ? permission.commands_allowed : permission.commands_denied).emplace_back(command);
      // The key is a copy so that the stored Permission keeps its identifier; moving the
      // identifier out would leave the record's copy in a moved-from state.
      std::string key = permission.identifier;
      entry.permissions.emplace_hint(entry.permissions.end(), std::move(key),
                                     std::move(permission));
    });
  }
  return entry;
}

// The string_views in reached point at the catalogue's own keys and command strings. Results are
// only valid while that catalogue lives unchanged.
struct Expander {
  const PermissionCatalogue& catalogue;
  std::vector<ReachedCommand> reached;

  base::Status expand_set(std::string_view namespace_name, const PermissionSet& set, int depth) {
    // The depth is checked on entering a set, which is the only place the recursion can loop.
    if (depth > kMaxSetDepth)
      return base::fail("permission set `" + std::string(namespace_name) + ":" + set.identifier +
                        "` nests too deep");
    for (const std::string& entry : set.permissions) {
      // Entries of the core set name other namespaces; all others are local identifiers.
      const bool qualified = entry.find(':') != std::string::npos;
      auto status =
          qualified ? expand(entry, depth + 1) : expand_in(namespace_name, entry, depth + 1);
      if (!status) return status;
    }
    return {};
  }

  base::Status expand_in(std::string_view namespace_name, std::string_view identifier, int depth) {
    const auto ns = catalogue.find(namespace_name);
    if (ns == catalogue.end())
      return base::fail("unknown permission namespace `" + std::string(namespace_name) + "`");
    const PluginPermissions& entry = ns->second;
    // "default" resolves to the default set first. A namespace without one falls through to named
    // sets and then to permissions.
    if (identifier == kDefaultSet && entry.default_set)
      return expand_set(ns->first, *entry.default_set, depth);
    // Named sets are searched before permissions, so a set hides a permission that has the same
    // identifier.
    if (const auto set = entry.named_sets.find(identifier); set != entry.named_sets.end())
      return expand_set(ns->first, set->second, depth);
    const auto permission = entry.permissions.find(identifier);
    if (permission == entry.permissions.end())
      return base::fail("unknown permission `" + std::string(namespace_name) + ":" +
                        std::string(identifier) + "`");
    // A permission's allowed commands are recorded before its denied ones.
    for (const std::string& command : permission->second.commands_allowed)
      reached.push_back({ns->first, command, true});
    for (const std::string& command : permission->second.commands_denied)
      reached.push_back({ns->first, command, false});
    return {};
  }

  base::Status expand(std::string_view reference, int depth) {
    // rfind is used because namespace names contain colons: "core:window:allow-create" splits into
    // "core:window" and "allow-create". "allow-open" has no colon and fails.
    const size_t colon = reference.rfind(':');
    if (colon == std::string_view::npos)
      return base::fail("permission reference `" + std::string(reference) + "` names no namespace");
    return expand_in(reference.substr(0, colon), reference.substr(colon + 1), depth);
  }
};

}  // namespace

PermissionCatalogue build_permission_catalogue() {
  PermissionCatalogue catalogue;
  PluginPermissions core;
  std::vector<std::string> core_defaults;
  for_each_word(kCoreDefaultSet,
                [&core_defaults](std::string_view entry) { core_defaults.emplace_back(entry); });
  core.default_set = default_set(std::move(core_defaults));
  // "core" sorts before every "core:…" name and before "shell", so inserting it first keeps the
  // end() hints of the loop correct.
  catalogue.emplace(kCoreNamespace, std::move(core));
  for (const NamespaceData& data : kNamespaces)
    catalogue.emplace_hint(catalogue.end(), data.name, namespace_entry(data));
  return catalogue;
}

base::Result<std::vector<ReachedCommand>> expand_permissions(
    const PermissionCatalogue& catalogue, std::span<const std::string_view> references) {
  Expander expander{catalogue, {}};
  for (std::string_view reference : references) {
    auto status = expander.expand(reference, 0);
    // The first failure ends the expansion, and commands reached by earlier references are
    // dropped.
    if (!status) return base::fail(std::move(status).error());
  }
  return std::move(expander.reached);
}

std::span<const std::string_view> capability_permissions() {
  return kCapabilityPermissions;
}

}  // namespace context
