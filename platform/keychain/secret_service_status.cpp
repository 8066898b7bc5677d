/*
 * Sorts libsecret and GDBus errors into KeychainStatus. service_went_away picks out failures a
 * fresh connection may mend, and status_from_error maps an error and its step to a code, with a
 * message that has the remote prefix stripped.
 */
#include "platform/keychain/secret_service_status.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <memory>

namespace platform::keychain {
namespace {

bool service_unreachable(const GError& error) {
  // In SECRET_ERROR only a locked item counts as unreachable; other libsecret codes are left to
  // status_from_error.
  if (error.domain == SECRET_ERROR) return error.code == SECRET_ERROR_IS_LOCKED;
  if (service_went_away(error)) return true;
  // Timeouts count as no access here, although service_went_away does not treat them as mendable.
  return error.domain == G_DBUS_ERROR &&
         (error.code == G_DBUS_ERROR_TIMEOUT || error.code == G_DBUS_ERROR_TIMED_OUT);
}

}  // namespace

bool service_went_away(const GError& error) {
  if (error.domain == G_IO_ERROR) return error.code == G_IO_ERROR_CLOSED;
  if (error.domain != G_DBUS_ERROR) return false;
  switch (error.code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_NO_SERVER:
    case G_DBUS_ERROR_DISCONNECTED:
    case G_DBUS_ERROR_NO_REPLY:
    case G_DBUS_ERROR_UNKNOWN_METHOD:
    case G_DBUS_ERROR_UNKNOWN_OBJECT:
      return true;
    default:
      return false;
  }
}

std::string describe_error(const GError& error) {
  std::unique_ptr<GError, decltype(&g_error_free)> copy(g_error_copy(&error), &g_error_free);
  // The prefix is stripped on a copy, which leaves the caller's error untouched. A message made
  // only of the prefix becomes empty and falls through to the code text.
  g_dbus_error_strip_remote_error(copy.get());
  if (copy->message == nullptr || *copy->message == '\0') {
    return "error code " + std::to_string(error.code);
  }
  return copy->message;
}

KeychainStatus status_from_error(const GError& error, SecretServiceStep step) {
  KeychainCode code = KeychainCode::PlatformFailure;
  // Open is tested first, so any error while opening is no access, even
  // SECRET_ERROR_NO_SUCH_OBJECT, which on an item means not found.
  if (step == SecretServiceStep::Open || service_unreachable(error)) {
    code = KeychainCode::NoAccess;
  } else if (error.domain == SECRET_ERROR && error.code == SECRET_ERROR_NO_SUCH_OBJECT) {
    code = KeychainCode::NotFound;
  }
  return {code, describe_error(error)};
}

}  // namespace platform::keychain
