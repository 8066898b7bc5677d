// The shell's stored values (sign-in token, base URL) as text items of the keychain, by key.
// Every call opens its item afresh and keeps nothing; nothing is logged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/keychain/keychain.h"

namespace shell {

// The keys of the values the shell stores.
inline constexpr std::string_view kTokenKey = "auth_token";
inline constexpr std::string_view kBaseUrlKey = "base_url";

// Replaces the value stored under key, or stores it anew.
base::Status keystore_store(std::string_view key, std::string_view value);
// The stored value, or none when nothing is stored under key.
base::Result<std::optional<std::string>> keystore_get(std::string_view key);
// Removes the value stored under key; succeeds when there is none.
base::Status keystore_delete(std::string_view key);

// The same over a given keychain and service; the functions above use the Secret Service and
// the application's service name.
base::Status keystore_store(const platform::keychain::Backend& keychain, std::string_view service,
                            std::string_view key, std::string_view value);
base::Result<std::optional<std::string>> keystore_get(const platform::keychain::Backend& keychain,
                                                      std::string_view service,
                                                      std::string_view key);
base::Status keystore_delete(const platform::keychain::Backend& keychain, std::string_view service,
                             std::string_view key);

}  // namespace shell
