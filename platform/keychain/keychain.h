// Credential store: one secret per (service, account) in the user's keychain.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace platform::keychain {

// How a keychain step failed.
enum class KeychainCode {
  NotFound,         // no item of this service and account
  NoAccess,         // no keychain service, no default collection, or a locked one
  PlatformFailure,  // anything else the keychain reports
};

struct KeychainStatus {
  KeychainCode code = KeychainCode::PlatformFailure;
  // The keychain's own message, or "error code N" when it gave none.
  std::string description;
};

template <class T>
using KeychainResult = base::Result<T, KeychainStatus>;

// The keychain an Entry works on. Calls may come from any thread; each returns once the
// keychain has answered.
class Backend {
 public:
  virtual ~Backend() = default;
  // Replaces the secret of the existing item in place, or adds an item.
  virtual KeychainResult<void> set_secret(std::string_view service, std::string_view account,
                                          std::string_view secret) const = 0;
  // The stored bytes, exactly as the keychain holds them (not checked for any encoding).
  virtual KeychainResult<std::string> get_secret(std::string_view service,
                                                 std::string_view account) const = 0;
  virtual KeychainResult<void> delete_secret(std::string_view service,
                                             std::string_view account) const = 0;
};

// How a Secret Service backend holds its connection to the service.
enum class ConnectionUse {
  // One service connection and session, opened on the first call and kept; dropped and opened
  // afresh once, within the same call, when the service went away under it.
  Kept,
  // A connection of its own for every call, released before the call returns.
  FreshPerCall,
};

// The Secret Service on the session bus, confined to its default collection. Never unlocks
// anything: a locked default collection is no access.
std::unique_ptr<Backend> make_secret_service(ConnectionUse use);

// The process's Secret Service backend, with a kept connection.
const Backend& secret_service();

// One item's address: a service and an account, both non-empty.
class Entry {
 public:
  // Fails with a text when the service or the account is empty.
  static base::Result<Entry> make(std::string_view service, std::string_view account,
                                  const Backend& backend = secret_service());

  KeychainResult<void> set(std::string_view secret) const;
  KeychainResult<std::string> get() const;
  KeychainResult<void> remove() const;

  const std::string& service() const { return service_; }
  const std::string& account() const { return account_; }

 private:
  Entry(std::string service, std::string account, const Backend& backend)
      : service_(std::move(service)), account_(std::move(account)), backend_(&backend) {}

  std::string service_;
  std::string account_;
  const Backend* backend_;
};

}  // namespace platform::keychain
