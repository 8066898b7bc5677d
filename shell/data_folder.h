// The per-user web data folder shared by the main window and every secondary window.
#pragma once

#include <string>

#include "base/result.h"

namespace platform {
class App;
}

namespace shell {

// "." when the per-user application data folder cannot be resolved.
std::string data_folder_or_current();

// app_data_folder + "/webview-data", or "./webview-data" without one.
std::string webview_data_folder_path(const base::Result<std::string>& app_data_folder);

// Creates path and its missing parents. The folder itself holds the session's cookies, so it
// is made (and kept) readable by the user only; parents get the usual mode less the umask.
base::Status create_private_folder(const std::string& path);

// Resolves the folder through the platform and creates it; a failed creation is ignored and
// the path is used all the same.
std::string webview_data_folder(const platform::App& app);

}  // namespace shell
