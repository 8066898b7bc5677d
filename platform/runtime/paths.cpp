/*
 * Finds the current user's home folder, from HOME or else the password database, and builds the
 * application data folder beneath it. home_folder feeds app_data_folder_in, which only joins
 * strings, so the join can be tested with any home.
 */
#include "platform/runtime/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform {

namespace {

std::optional<std::string> user_database_home() {
  // sysconf gives -1 when there is no fixed bound; 4096 bytes are used then.
  long size_hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size_hint > 0 ? static_cast<size_t>(size_hint) : 4096);
  passwd entry{};
  passwd* found = nullptr;
  while (true) {
    int rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
    // ERANGE means the buffer was too small: it doubles and retries until it reaches 1 MiB, after
    // which the error gives no home.
    if (rc == ERANGE && buffer.size() < (size_t{1} << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
      return std::nullopt;
    }
    return std::string(found->pw_dir);
  }
}

}  // namespace

std::optional<std::string> home_folder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    return std::string(home);
  }
  return user_database_home();
}

base::Result<std::string> app_data_folder_in(const std::optional<std::string>& home,
                                             std::string_view identifier) {
  if (!home) return base::fail("no home folder is known for the current user");
  std::string folder = *home;
  // A slash is added only where one is missing, so "/" gives "/Library/..." and not
  // "//Library/...".
  if (folder.empty() || folder.back() != '/') folder += '/';
  // Not XDG's ~/.local/share: the data folder follows the product's one fixed layout, the same
  // path on every system it runs on.
  folder += "Library/Application Support/";
  folder += identifier;
  return folder;
}

}  // namespace platform
