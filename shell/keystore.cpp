/*
 * Wraps the platform keychain's entry API into store, get and delete calls whose errors read
 * "keystore <operation> error: <detail>". Each call makes an Entry for service and key and then
 * acts on it; a failure to make it is reported under init. A missing entry reads as an empty
 * optional, and deleting a missing entry succeeds. The key-only overloads use the Secret Service
 * backend and the application's service name.
 */
#include "shell/keystore.h"

#include "base/utf8.h"
#include "context/constants.h"

namespace shell {
namespace {

using platform::keychain::Backend;
using platform::keychain::Entry;
using platform::keychain::KeychainCode;
using platform::keychain::KeychainStatus;

// Maps a keychain status to its detail text, and only NotFound drops the platform's description.
// PlatformFailure breaks out to the shared fallback after the switch.
std::string kind_text(const KeychainStatus& status) {
  switch (status.code) {
    case KeychainCode::NotFound:
      return "No matching entry found in secure storage";
    case KeychainCode::NoAccess:
      return "Couldn't access platform secure storage: " + status.description;
    case KeychainCode::PlatformFailure:
      break;
  }
  return "Platform secure storage failure: " + status.description;
}

base::Failure<std::string> keystore_error(std::string_view operation, std::string_view text) {
  return base::fail("keystore " + std::string(operation) + " error: " + std::string(text));
}

}  // namespace

base::Status keystore_store(const Backend& keychain, std::string_view service, std::string_view key,
                            std::string_view value) {
  auto entry = Entry::make(service, key, keychain);
  if (!entry) return keystore_error("init", entry.error());
  auto stored = entry->set(value);
  // For example, a NoAccess status becomes "keystore store error: Couldn't access platform secure
  // storage: " followed by the platform's description.
  if (!stored) return keystore_error("store", kind_text(stored.error()));
  return {};
}

base::Result<std::optional<std::string>> keystore_get(const Backend& keychain,
                                                      std::string_view service,
                                                      std::string_view key) {
  auto entry = Entry::make(service, key, keychain);
  if (!entry) return keystore_error("init", entry.error());
  auto secret = entry->get();
  if (!secret) {
    // Absence is a value rather than a failure, so the page call replies null.
    if (secret.error().code == KeychainCode::NotFound) return std::optional<std::string>();
    return keystore_error("get", kind_text(secret.error()));
  }
  // Stored bytes that are not valid UTF-8 are refused instead of being returned as text.
  if (!base::is_valid_utf8(*secret)) return keystore_error("get", "Data is not UTF-8 encoded");
  return std::optional<std::string>(std::move(secret).value());
}

base::Status keystore_delete(const Backend& keychain, std::string_view service,
                             std::string_view key) {
  auto entry = Entry::make(service, key, keychain);
  if (!entry) return keystore_error("init", entry.error());
  auto deleted = entry->remove();
  // Removing an entry that is already gone counts as done, so deleting twice succeeds.
  if (!deleted && deleted.error().code != KeychainCode::NotFound) {
    return keystore_error("delete", kind_text(deleted.error()));
  }
  return {};
}

// The key-only overloads pass the Secret Service backend and the application's service name to the
// full forms.
base::Status keystore_store(std::string_view key, std::string_view value) {
  return keystore_store(platform::keychain::secret_service(), velmora::kKeystoreService, key,
                        value);
}

base::Result<std::optional<std::string>> keystore_get(std::string_view key) {
  return keystore_get(platform::keychain::secret_service(), velmora::kKeystoreService, key);
}

base::Status keystore_delete(std::string_view key) {
  return keystore_delete(platform::keychain::secret_service(), velmora::kKeystoreService, key);
}

}  // namespace shell
