#include "platform/window/web_contexts.h"

#include <filesystem>
#include <system_error>

namespace platform {

namespace {

// The engine's sandbox binds folders under the data folder into every web process. It skips
// those that do not exist yet, but with a file where a folder of the path should be it cannot
// start a web process at all, and the engine then aborts the app.
bool can_hold_folders(const std::string& folder) {
  std::filesystem::path path(folder);
  for (;;) {
    std::error_code ec;
    const auto type = std::filesystem::status(path, ec).type();  // not_found for ENOTDIR too
    if (type != std::filesystem::file_type::not_found) {
      return type == std::filesystem::file_type::directory;
    }
    if (!path.has_relative_path()) return true;
    path = path.parent_path();
  }
}

GObjectPtr<WebKitWebContext> persistent_context(const std::string& folder) {
  std::string cache = folder + "/cache";
  auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", folder.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  std::string cookies = folder + "/cookies.sqlite";
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(manager.get()), cookies.c_str(),
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return GObjectPtr<WebKitWebContext>::adopt(
      webkit_web_context_new_with_website_data_manager(manager.get()));
}

}  // namespace

WebKitWebContext* WebContexts::get(const std::optional<std::string>& data_folder,
                                   const Prepare& prepare) {
  GObjectPtr<WebKitWebContext>* slot = &ephemeral_;
  std::string folder;
  if (data_folder) {
    g_autofree char* canonical = g_canonicalize_filename(data_folder->c_str(), nullptr);
    folder = canonical;
    slot = &by_folder_[folder];
  }
  if (!*slot) {
    // A folder that cannot be made is dropped without a message: the pages run all the same.
    const bool persistent = data_folder && can_hold_folders(folder);
    *slot = persistent ? persistent_context(folder)
                       : GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_ephemeral());
    // The app shows remote content: its web processes run in WebKit's bubblewrap sandbox.
    webkit_web_context_set_sandbox_enabled(slot->get(), TRUE);
    prepare(slot->get());
  }
  return slot->get();
}

void WebContexts::clear() {
  by_folder_.clear();
  ephemeral_.reset();
}

}  // namespace platform
