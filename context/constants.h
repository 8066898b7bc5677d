// Values compiled into both the shell and the application context that must stay equal.
#pragma once

#include <string_view>

namespace velmora {

inline constexpr std::string_view kProductName = "Velmora Workspace";
inline constexpr std::string_view kVersion = "1.0.0";
inline constexpr std::string_view kPackageName = "quendra-workspace";
inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kAboutWindowLabel = "about";
inline constexpr std::string_view kAboutPage = "about.html";
inline constexpr std::string_view kSecondaryLabelPrefix = "w";

}  // namespace velmora
