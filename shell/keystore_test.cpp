/*
 * Tests the keystore functions against a fake keychain that returns fixed bytes or fails when told
 * to. The tests check each operation's error text, how a missing item is treated, and that an
 * empty service or key is refused before the keychain is asked. They also check that arguments
 * reach the keychain unchanged and that get accepts only well-formed UTF-8. Each fault is built as
 * a GError and passed through the same status_from_error the Secret Service backend uses, so the
 * tests see the statuses that backend would produce.
 */
#include "shell/keystore.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <memory>
#include <vector>

#include "platform/keychain/secret_service_status.h"

namespace shell {
namespace {

using platform::keychain::Backend;
using platform::keychain::KeychainCode;
using platform::keychain::KeychainResult;
using platform::keychain::KeychainStatus;
using platform::keychain::SecretServiceStep;

// A keychain that fails on demand the way the Secret Service backend reports failures, and
// otherwise answers with fixed bytes. Records what it was asked for.
class FaultyKeychain final : public Backend {
 public:
  // A GError to raise, made from this domain, code and message; an empty message lets a case check
  // the text produced when a failure has no message.
  struct Fault {
    GQuark domain;
    int code;
    const char* message;
  };

  // Makes every later call fail with this fault, unless fail_not_found was also called, which
  // takes precedence.
  void fail_with(Fault fault) { fault_ = fault; }
  void fail_not_found() { not_found_ = true; }
  void hold(std::string bytes) { bytes_ = std::move(bytes); }

  KeychainResult<void> set_secret(std::string_view service, std::string_view account,
                                  std::string_view secret) const override {
    record(service, account, secret);
    if (auto status = injected()) return base::fail_with(*status);
    return {};
  }
  KeychainResult<std::string> get_secret(std::string_view service,
                                         std::string_view account) const override {
    record(service, account, {});
    if (auto status = injected()) return base::fail_with(*status);
    return bytes_;
  }
  KeychainResult<void> delete_secret(std::string_view service,
                                     std::string_view account) const override {
    record(service, account, {});
    if (auto status = injected()) return base::fail_with(*status);
    return {};
  }

  // One entry per call, recorded before any injected failure, as service|account|secret; get and
  // delete record an empty secret. It is mutable because the Backend overrides are const.
  mutable std::vector<std::string> calls;

 private:
  void record(std::string_view service, std::string_view account, std::string_view secret) const {
    calls.push_back(std::string(service) + "|" + std::string(account) + "|" + std::string(secret));
  }
  // NotFound is checked first, so it overrides any fault. A fault goes through a real GError into
  // status_from_error with the Item step, and the unique_ptr frees that GError only after the
  // status has been made from it.
  std::optional<KeychainStatus> injected() const {
    if (not_found_) return KeychainStatus{KeychainCode::NotFound, "No such item"};
    if (!fault_) return std::nullopt;
    std::unique_ptr<GError, decltype(&g_error_free)> error(
        g_error_new_literal(fault_->domain, fault_->code, fault_->message), &g_error_free);
    return platform::keychain::status_from_error(*error, SecretServiceStep::Item);
  }

  std::optional<Fault> fault_;
  bool not_found_ = false;
  // A get with no fault returns these bytes until hold replaces them.
  std::string bytes_ = "stored";
};

enum class Op { Store, Get, Delete };

// The error text of one operation, or "" on success ("none" for a get that found nothing).
std::string run(Op op, const FaultyKeychain& keychain, std::string_view service = "svc",
                std::string_view key = "auth_token") {
  // Reduces each outcome to one string: the error text, empty on success, or "none" for a get that
  // succeeds but finds nothing, so all three operations can be compared the same way.
  switch (op) {
    case Op::Store: {
      auto result = keystore_store(keychain, service, key, "value");
      return result ? "" : result.error();
    }
    case Op::Get: {
      auto result = keystore_get(keychain, service, key);
      if (!result) return result.error();
      return result->has_value() ? "" : "none";
    }
    case Op::Delete: {
      auto result = keystore_delete(keychain, service, key);
      return result ? "" : result.error();
    }
  }
  return "unreachable";
}

// Every expected text is "keystore <op> error: " followed by the status text. An empty message
// shows "error code" and the GError code, and a D-Bus error name in front of the message is
// dropped. A locked item or a service with no owner reads as an access failure, and a missing
// object reads as no matching entry.
TEST(Keystore, ReportsKeychainFailuresInTheOperationsTemplate) {
  struct Case {
    const char* name;
    Op op;
    FaultyKeychain::Fault fault;
    const char* want;
  };
  const Case cases[] = {
      {"message-less failure on store",
       Op::Store,
       {SECRET_ERROR, SECRET_ERROR_PROTOCOL, ""},
       "keystore store error: Platform secure storage failure: error code 1"},
      {"message-less failure on get",
       Op::Get,
       {G_IO_ERROR, -25299, ""},
       "keystore get error: Platform secure storage failure: error code -25299"},
      {"message-less failure on delete",
       Op::Delete,
       {G_IO_ERROR, 7, ""},
       "keystore delete error: Platform secure storage failure: error code 7"},
      {"refused write",
       Op::Store,
       {G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED, "Not allowed"},
       "keystore store error: Platform secure storage failure: Not allowed"},
      {"refused delete",
       Op::Delete,
       {G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED,
        "GDBus.Error:org.freedesktop.DBus.Error.AccessDenied: Not allowed"},
       "keystore delete error: Platform secure storage failure: Not allowed"},
      {"locked item on get",
       Op::Get,
       {SECRET_ERROR, SECRET_ERROR_IS_LOCKED, "It is locked"},
       "keystore get error: Couldn't access platform secure storage: It is locked"},
      {"service gone on delete",
       Op::Delete,
       {G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER, "No owner"},
       "keystore delete error: Couldn't access platform secure storage: No owner"},
      {"item vanished during store",
       Op::Store,
       {SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT, "No such object"},
       "keystore store error: No matching entry found in secure storage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new keychain per case, so one case's fault cannot carry into the next.
    FaultyKeychain keychain;
    keychain.fail_with(c.fault);
    EXPECT_EQ(run(c.op, keychain), c.want);
  }
}

// fail_not_found makes the keychain report NotFound; get must turn that into none and delete into
// success.
TEST(Keystore, AbsenceIsNoneForGetAndSuccessForDelete) {
  FaultyKeychain keychain;
  keychain.fail_not_found();
  EXPECT_EQ(run(Op::Get, keychain), "none");
  EXPECT_EQ(run(Op::Delete, keychain), "");
}

// Each empty argument is tried with all three operations, and the error must carry the init prefix
// rather than the operation's own.
TEST(Keystore, EmptyServiceOrKeyFailsBeforeTheKeychainIsAsked) {
  struct Case {
    std::string_view service, key;
    const char* want;
  };
  const Case cases[] = {
      {"", "auth_token", "the service is empty"},
      {"svc", "", "the account is empty"},
  };
  for (const Case& c : cases) {
    for (Op op : {Op::Store, Op::Get, Op::Delete}) {
      SCOPED_TRACE(std::string(c.want) + " op " + std::to_string(static_cast<int>(op)));
      FaultyKeychain keychain;
      EXPECT_EQ(run(op, keychain, c.service, c.key), std::string("keystore init error: ") + c.want);
      // An empty call record shows the check happened before the keychain was asked.
      EXPECT_TRUE(keychain.calls.empty());
    }
  }
}

TEST(Keystore, PassesServiceKeyAndValueThrough) {
  FaultyKeychain keychain;
  // The explicit length keeps the NUL; a plain literal would stop at it.
  ASSERT_TRUE(keystore_store(keychain, "svc", "base_url", std::string("a\0b", 3)));
  ASSERT_TRUE(keystore_get(keychain, "svc", "base_url"));
  ASSERT_TRUE(keystore_delete(keychain, "svc", "base_url"));
  EXPECT_EQ(keychain.calls, (std::vector<std::string>{std::string("svc|base_url|a\0b", 16),
                                                      "svc|base_url|", "svc|base_url|"}));
}

TEST(Keystore, GetAcceptsOnlyWellFormedUtf8) {
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
  };
  // Valid cases cover the limits U+10FFFF and U+D7FF. Invalid cases cover overlong forms, a
  // surrogate, a value above U+10FFFF, a lead byte beyond F4, and sequences cut short or broken by
  // ASCII.
  const Case cases[] = {
      {"empty", "", true},
      {"ascii with NUL", std::string("a\0b", 3), true},
      {"two, three and four byte forms", "\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E", true},
      {"highest scalar value U+10FFFF", "\xF4\x8F\xBF\xBF", true},
      {"last before surrogates U+D7FF", "\xED\x9F\xBF", true},
      {"lone continuation byte", "\x80", false},
      {"invalid byte", "ok\xFF", false},
      {"overlong two-byte slash", "\xC0\xAF", false},
      {"overlong three-byte", "\xE0\x80\xAF", false},
      {"overlong four-byte", "\xF0\x8F\xBF\xBF", false},
      {"surrogate U+D800", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"lead byte beyond F4", "\xF5\x80\x80\x80", false},
      {"truncated at the end", "\xE2\x82", false},
      {"continuation replaced by ASCII", "\xE2\x82x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultyKeychain keychain;
    keychain.hold(c.bytes);
    auto got = keystore_get(keychain, "svc", "auth_token");
    if (c.valid) {
      ASSERT_TRUE(got) << got.error();
      // A held empty string must come back as an empty value, not as none.
      EXPECT_EQ(got->value_or("none"), c.bytes);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), "keystore get error: Data is not UTF-8 encoded");
    }
  }
}

}  // namespace
}  // namespace shell
