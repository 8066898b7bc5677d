/*
 * Entry holds a checked, non-empty service and account and forwards each set, get and remove to
 * its Backend unchanged.
 */
#include "platform/keychain/keychain.h"

namespace platform::keychain {

base::Result<Entry> Entry::make(std::string_view service, std::string_view account,
                                const Backend& backend) {
  if (service.empty()) return base::fail("the service is empty");
  if (account.empty()) return base::fail("the account is empty");
  // The backend is kept by pointer, so it must outlive the Entry.
  return Entry(std::string(service), std::string(account), backend);
}

KeychainResult<void> Entry::set(std::string_view secret) const {
  return backend_->set_secret(service_, account_, secret);
}

KeychainResult<std::string> Entry::get() const {
  return backend_->get_secret(service_, account_);
}

KeychainResult<void> Entry::remove() const {
  return backend_->delete_secret(service_, account_);
}

}  // namespace platform::keychain
