/*
 * Table-driven tests of status_from_error and service_went_away. Each case builds a fresh GError
 * from a domain, code and message and checks the result. The first test also checks that the error
 * passed in keeps its original message.
 */
#include "platform/keychain/secret_service_status.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <memory>

namespace platform::keychain {
namespace {

struct Case {
  const char* name;
  // The domain is held as a function, so each quark is fetched when its case runs rather than when
  // the table is initialized.
  GQuark (*domain)();
  int code;
  const char* message;
  SecretServiceStep step;
  KeychainCode want_code;
  const char* want_description;
};

GQuark dbus_domain() {
  return G_DBUS_ERROR;
}
GQuark secret_domain() {
  return SECRET_ERROR;
}
GQuark io_domain() {
  return G_IO_ERROR;
}

constexpr auto kOpen = SecretServiceStep::Open;
constexpr auto kItem = SecretServiceStep::Item;

// Some errors appear under both steps because the step decides their code. ACCESS_DENIED is no
// access while opening but a platform failure on an item. NO_SUCH_OBJECT is no access while
// opening but not found on an item. Errors that mean the service went away are no access on either
// step.
const Case kCases[] = {
    {"remote prefix stripped", dbus_domain, G_DBUS_ERROR_SERVICE_UNKNOWN,
     "GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown: The name is not provided", kItem,
     KeychainCode::NoAccess, "The name is not provided"},
    {"no bus at all", io_domain, G_IO_ERROR_FAILED, "Cannot autolaunch D-Bus", kOpen,
     KeychainCode::NoAccess, "Cannot autolaunch D-Bus"},
    {"any failure while opening", dbus_domain, G_DBUS_ERROR_ACCESS_DENIED, "denied", kOpen,
     KeychainCode::NoAccess, "denied"},
    {"missing collection while opening", secret_domain, SECRET_ERROR_NO_SUCH_OBJECT, "gone", kOpen,
     KeychainCode::NoAccess, "gone"},
    {"locked item", secret_domain, SECRET_ERROR_IS_LOCKED, "locked", kItem, KeychainCode::NoAccess,
     "locked"},
    {"service left mid-call", dbus_domain, G_DBUS_ERROR_NAME_HAS_NO_OWNER, "no owner", kItem,
     KeychainCode::NoAccess, "no owner"},
    {"item vanished", secret_domain, SECRET_ERROR_NO_SUCH_OBJECT, "gone", kItem,
     KeychainCode::NotFound, "gone"},
    {"refused write", dbus_domain, G_DBUS_ERROR_ACCESS_DENIED, "denied", kItem,
     KeychainCode::PlatformFailure, "denied"},
    {"no message", secret_domain, SECRET_ERROR_PROTOCOL, "", kItem, KeychainCode::PlatformFailure,
     "error code 1"},
    {"no message, negative code", io_domain, -25299, "", kItem, KeychainCode::PlatformFailure,
     "error code -25299"},
    {"remote prefix only", dbus_domain, G_DBUS_ERROR_FAILED,
     "GDBus.Error:org.example.Error.Odd: ", kItem, KeychainCode::PlatformFailure, "error code 0"},
    {"bus connection closed", io_domain, G_IO_ERROR_CLOSED, "closed", kItem, KeychainCode::NoAccess,
     "closed"},
    {"object gone with the old daemon", dbus_domain, G_DBUS_ERROR_UNKNOWN_OBJECT, "no object",
     kItem, KeychainCode::NoAccess, "no object"},
};

TEST(SecretServiceStatus, ClassifiesAndDescribesErrors) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<GError, decltype(&g_error_free)> error(
        g_error_new_literal(c.domain(), c.code, c.message), &g_error_free);
    KeychainStatus status = status_from_error(*error, c.step);
    EXPECT_EQ(status.code, c.want_code);
    EXPECT_EQ(status.description, c.want_description);
    // This guards that describe_error works on a copy. Without that, the remote-prefix cases would
    // find the caller's message shortened.
    EXPECT_STREQ(error->message, c.message) << "the caller's error must stay untouched";
  }
}

// Which failures a fresh connection may mend. A retry costs a second round of calls, so the
// failures a new connection cannot change (a locked item, a refused call, a slow daemon) are out.
TEST(SecretServiceStatus, TellsAServiceThatWentAway) {
  struct GoneCase {
    const char* name;
    GQuark (*domain)();
    int code;
    const char* message;
    bool gone;
  };
  // In the IO domain only G_IO_ERROR_CLOSED counts as gone, so timeouts and a missing bus do not.
  // A remote error with no mapped name arrives as G_IO_ERROR_DBUS_ERROR and is not gone either,
  // since the backend detects a restarted daemon by the service's new bus owner. Locked, refused
  // and missing-item errors stay false because a new connection cannot change them.
  const GoneCase cases[] = {
      {"name not on the bus", dbus_domain, G_DBUS_ERROR_SERVICE_UNKNOWN, "unknown", true},
      {"name lost its owner", dbus_domain, G_DBUS_ERROR_NAME_HAS_NO_OWNER, "no owner", true},
      {"daemon died before replying", dbus_domain, G_DBUS_ERROR_NO_REPLY, "no reply", true},
      {"collection path unknown", dbus_domain, G_DBUS_ERROR_UNKNOWN_OBJECT, "no object", true},
      {"method unknown at the path", dbus_domain, G_DBUS_ERROR_UNKNOWN_METHOD, "no method", true},
      {"bus connection closed", io_domain, G_IO_ERROR_CLOSED, "closed", true},
      {"an unmapped remote error", io_domain, G_IO_ERROR_DBUS_ERROR, "The session does not exist",
       false},
      {"locked", secret_domain, SECRET_ERROR_IS_LOCKED, "locked", false},
      {"no such item", secret_domain, SECRET_ERROR_NO_SUCH_OBJECT, "gone", false},
      {"refused", dbus_domain, G_DBUS_ERROR_ACCESS_DENIED, "denied", false},
      {"slow daemon", dbus_domain, G_DBUS_ERROR_TIMED_OUT, "timed out", false},
      {"local timeout", io_domain, G_IO_ERROR_TIMED_OUT, "timed out", false},
      {"no bus at all", io_domain, G_IO_ERROR_FAILED, "Cannot autolaunch D-Bus", false},
  };
  for (const GoneCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<GError, decltype(&g_error_free)> error(
        g_error_new_literal(c.domain(), c.code, c.message), &g_error_free);
    // The message plays no part here; only the domain and code decide.
    EXPECT_EQ(service_went_away(*error), c.gone);
  }
}

}  // namespace
}  // namespace platform::keychain
