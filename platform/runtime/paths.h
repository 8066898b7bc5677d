// The per-user application data folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace platform {

// HOME when set and not empty, else the user database's home of the current user id when not
// empty; none otherwise.
std::optional<std::string> home_folder();

// home + "/Library/Application Support/" + identifier, or an error without a home folder.
base::Result<std::string> app_data_folder_in(const std::optional<std::string>& home,
                                             std::string_view identifier);

}  // namespace platform
