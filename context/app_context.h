// The compiled-in application context handed to the platform at start.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "context/command_table.h"
#include "context/embedded_pages.h"
#include "context/permission_catalogue.h"
#include "context/rgba_image.h"
#include "context/semver.h"

namespace context {

struct PackagingSettings {
  std::string release = "1";
  std::string minimum_system_version = "10.13";
  std::string minimum_installer_version = "14.0";
  uint32_t installer_icon_size = 24;
  uint32_t installer_window_width = 660, installer_window_height = 400;
  uint32_t app_position_x = 180, app_position_y = 170;
  uint32_t folder_position_x = 480, folder_position_y = 170;
  std::map<std::string, std::string> files;
};

struct AppConfig {
  std::optional<std::string> product_name;
  std::optional<std::string> version;
  std::string identifier;
  std::vector<std::string> windows;  // window settings created at start: none
  std::optional<std::string> content_policy;
  std::vector<std::string> capabilities;  // none: the one capability exists only resolved
  bool global_bridge = true;
  std::map<std::string, std::string> plugin_settings;
  std::string frontend_folder;
  std::vector<std::string> bundle_icons;
  PackagingSettings packaging;
};

struct AppIdentity {
  std::string name;
  SemVer version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

struct PermissionData {
  PermissionCatalogue catalogue;
  CommandPermissionTable table;
};

struct AppContext {
  AppConfig config;
  AppIdentity identity;
  std::optional<RgbaImage> app_image;  // none
  RgbaImage default_icon;
  std::optional<RgbaImage> status_icon_image;  // none
  PermissionData permissions;
  EmbeddedPages pages;
  std::optional<std::vector<std::string_view>> bridge_scripts;
};

// Builds the context from the compiled-in pages. Never fails as a value: a failure writes its
// report to standard error and aborts.
AppContext build_app_context(EmbeddedPages pages);

// The same with another version text (to exercise the failure path).
AppContext build_app_context_with_version(EmbeddedPages pages, std::string_view version_text);

}  // namespace context
