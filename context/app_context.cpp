/*
 * Assembles the AppContext from compiled-in constants and the given pages: the config, the
 * identity with its version parsed as a semver, the permission catalogue, and the command table
 * built from that catalogue and the grant block template. Each step that returns a Result goes
 * through value_or_fail, which on failure ends the process through fail_build with the location
 * captured at the start of the build, so the builder never returns a failure. The version text is
 * used twice: kept as given in the config and parsed in the identity.
 */
#include "context/app_context.h"

#include <source_location>

#include "context/bridge_scripts.h"
#include "context/build_failure.h"
#include "context/constants.h"
#include "context/icon.h"
#include "context/settings.h"

namespace context {
namespace {

constexpr std::string_view kDescription = "Velmora Workspace Desktop App";
constexpr std::string_view kFrontendFolder = "../src";
constexpr std::string_view kBundleIcons[] = {"icons/32x32.png", "icons/128x128.png",
                                             "icons/128x128@2x.png", "icons/icon.icns",
                                             "icons/icon.ico"};

// Unwraps a Result or ends the process; fail_build does not return, so value() is only reached on
// success.
template <class T>
T value_or_fail(base::Result<T> result, const std::source_location& where) {
  if (!result) fail_build(result.error(), where);
  return std::move(result).value();
}

AppConfig make_config(std::string version_text) {
  AppConfig config;
  config.product_name = std::string(velmora::kProductName);
  config.version = std::move(version_text);
  config.identifier = std::string(velmora::kBundleIdentifier);
  config.frontend_folder = std::string(kFrontendFolder);
  config.bundle_icons.assign(std::begin(kBundleIcons), std::end(kBundleIcons));
  return config;
}

}  // namespace

AppContext build_app_context_with_version(EmbeddedPages pages, std::string_view version_text) {
  // Captured once, so every failure reports this function's location rather than the helper's.
  const std::source_location where = std::source_location::current();

  AppConfig config = make_config(std::string(version_text));
  const std::string version_copy(version_text);
  AppIdentity identity{std::string(velmora::kProductName),
                       value_or_fail(parse_semver(version_copy), where), velmora::kAuthors,
                       kDescription, velmora::kPackageName};

  PermissionCatalogue catalogue = build_permission_catalogue();
  // Compiled before the table because build_command_table appends this template's block once for
  // every time a command is reached.
  const GrantBlockTemplate block = value_or_fail(GrantBlockTemplate::compile(), where);
  CommandPermissionTable table = value_or_fail(build_command_table(catalogue, block), where);

  // default_icon copies the RGBA bytes into a square of kDefaultIconSize on each side; the bridge
  // scripts are listed page API first, then shell open, the order the tests check.
  return AppContext{
      .config = std::move(config),
      .identity = std::move(identity),
      .app_image = std::nullopt,
      .default_icon = RgbaImage{{default_icon_rgba().begin(), default_icon_rgba().end()},
                                kDefaultIconSize,
                                kDefaultIconSize},
      .status_icon_image = std::nullopt,
      .permissions = PermissionData{std::move(catalogue), std::move(table)},
      .pages = std::move(pages),
      .bridge_scripts = std::vector<std::string_view>{page_api_script(), shell_open_script()},
  };
}

AppContext build_app_context(EmbeddedPages pages) {
  return build_app_context_with_version(std::move(pages), velmora::kVersion);
}

}  // namespace context
