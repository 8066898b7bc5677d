// Values compiled into both the shell and the application context that must stay equal.
#pragma once

#include <string_view>

namespace velmora {

inline constexpr std::string_view kProductName = "Velmora Workspace";
inline constexpr std::string_view kVersion = "1.0.0";
inline constexpr std::string_view kPackageName = "quendra-workspace";
// The keychain service the shell stores its values under: the package name, so that a user
// can tell in a keychain browser which program the items belong to.
inline constexpr std::string_view kKeystoreService = "quendra-workspace";
static_assert(kKeystoreService == kPackageName);
inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kAboutWindowLabel = "about";
inline constexpr std::string_view kAboutPage = "about.html";
inline constexpr std::string_view kSecondaryLabelPrefix = "w";

}  // namespace velmora
