/*
 * Chooses the web view data folder, which is the application data folder plus webview-data or a
 * relative fallback, and creates it with mode 0700. webview_data_folder chains the steps: resolve
 * the path, try to create it, and return the path either way.
 */
#include "shell/data_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/runtime/app.h"

namespace shell {

namespace {

constexpr mode_t kPrivateFolderMode = 0700;

std::string errno_text() {
  return std::strerror(errno);
}

}  // namespace

std::string data_folder_or_current() {
  return ".";
}

std::string webview_data_folder_path(const base::Result<std::string>& app_data_folder) {
  const std::string base =
      app_data_folder.ok() ? app_data_folder.value() : data_folder_or_current();
  // A failed lookup gives the relative "./webview-data", which resolves against the process's
  // current folder.
  return base + "/webview-data";
}

base::Status create_private_folder(const std::string& path) {
  const std::filesystem::path folder(path);
  std::error_code ec;
  if (folder.has_parent_path()) {
    std::filesystem::create_directories(folder.parent_path(), ec);
    if (ec) return base::fail(ec.message());
  }
  // EEXIST is allowed so an existing folder goes on to the checks below; the stat then rejects a
  // file of that name.
  if (::mkdir(path.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) {
    return base::fail(errno_text());
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return base::fail(errno_text());
  if (!S_ISDIR(st.st_mode)) return base::fail("not a directory");
  // The umask may have narrowed the mode, and an older folder may be wider.
  if ((st.st_mode & 07777) != kPrivateFolderMode &&
      ::chmod(path.c_str(), kPrivateFolderMode) != 0) {
    return base::fail(errno_text());
  }
  return {};
}

std::string webview_data_folder(const platform::App& app) {
  std::string path = webview_data_folder_path(app.app_data_folder());
  (void)create_private_folder(path);
  return path;
}

}  // namespace shell
