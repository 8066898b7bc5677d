// The Secret Service backend: libsecret over one service connection and session per backend,
// opened on the first call and kept, with the default collection. libsecret's asynchronous
// calls run to completion on a main context of the connection's own, so that the proxies' signal
// subscriptions land there and are drained by every call instead of piling up unseen.
#include <gio/gio.h>
#include <libsecret/secret.h>

#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/keychain/keychain.h"
#include "platform/keychain/secret_service_status.h"
#include "platform/runtime/gobject_ptr.h"

namespace platform::keychain {
namespace {

// A unique_ptr deleter that calls a GLib type's own unref function.
template <auto Unref>
struct Unreffing {
  template <class T>
  void operator()(T* value) const {
    Unref(value);
  }
};
using OwnedValue = std::unique_ptr<SecretValue, Unreffing<secret_value_unref>>;
using Attributes = std::unique_ptr<GHashTable, Unreffing<g_hash_table_unref>>;
using OwnedVariant = std::unique_ptr<GVariant, Unreffing<g_variant_unref>>;
using OwnedContext = std::unique_ptr<GMainContext, Unreffing<g_main_context_unref>>;

// An out-parameter for GError** that takes ownership when the call returns.
class ErrorSlot {
 public:
  ~ErrorSlot() {
    if (raw_ != nullptr) g_error_free(raw_);
  }
  GError** out() { return &raw_; }
  bool failed() const { return raw_ != nullptr; }
  const GError& get() const { return *raw_; }

 private:
  GError* raw_ = nullptr;
};

// DONT_MATCH_NAME: searches match service and account alone, so items written by other clients
// (secret-tool, other schemas) are found too. New items are created without a schema, which
// keeps "xdg:schema" off them: service and account are their only attributes.
const SecretSchema kSchema = {
    "com.tovarel.Workspace.Credential",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {
        {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
};

// A failed step, and whether it failed because the service went away under a kept connection.
struct Failed {
  KeychainStatus status;
  bool service_gone = false;
};
template <class T>
using Attempt = base::Result<T, Failed>;

Failed failure(KeychainCode code, std::string description) {
  return {{code, std::move(description)}};
}

Failed failure_of(const GError& error, SecretServiceStep step) {
  return {status_from_error(error, step), service_went_away(error)};
}

// Makes context the calling thread's default while one call runs.
class ContextScope {
 public:
  explicit ContextScope(GMainContext* context) : context_(context) {
    g_main_context_push_thread_default(context_);
  }
  ~ContextScope() { g_main_context_pop_thread_default(context_); }
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

 private:
  GMainContext* context_;
};

// Starts an asynchronous call with a callback and waits on context for its result.
template <class Start>
GObjectPtr<GAsyncResult> await(GMainContext* context, Start&& start) {
  GAsyncResult* result = nullptr;
  GAsyncReadyCallback done = [](GObject*, GAsyncResult* res, gpointer slot) {
    *static_cast<GAsyncResult**>(slot) = G_ASYNC_RESULT(g_object_ref(res));
  };
  start(done, static_cast<gpointer>(&result));
  while (result == nullptr) g_main_context_iteration(context, TRUE);
  return GObjectPtr<GAsyncResult>::adopt(result);
}

Attributes attributes_of(std::string_view service, std::string_view account) {
  const std::string service_text(service);
  const std::string account_text(account);
  return Attributes(secret_attributes_build(&kSchema, "service", service_text.c_str(), "account",
                                            account_text.c_str(), nullptr));
}

// The service, its session and its default collection, as one kept connection.
class Connection {
 public:
  // Never unlocks: a locked collection would need a prompt, which may wait on the user for as
  // long as they like, so it counts as no access instead.
  static Attempt<std::unique_ptr<Connection>> open(GMainContext* context) {
    ErrorSlot error;
    auto opened = await(context, [](GAsyncReadyCallback done, gpointer slot) {
      secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, done,
                          slot);
    });
    auto service =
        GObjectPtr<SecretService>::adopt(secret_service_open_finish(opened.get(), error.out()));
    if (error.failed()) return base::fail_with(failure_of(error.get(), SecretServiceStep::Open));
    auto found = await(context, [&](GAsyncReadyCallback done, gpointer slot) {
      secret_collection_for_alias(service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE,
                                  nullptr, done, slot);
    });
    auto collection = GObjectPtr<SecretCollection>::adopt(
        secret_collection_for_alias_finish(found.get(), error.out()));
    if (error.failed()) return base::fail_with(failure_of(error.get(), SecretServiceStep::Open));
    if (!collection) {
      return base::fail_with(failure(KeychainCode::NoAccess, "No default collection"));
    }
    return std::unique_ptr<Connection>(
        new Connection(context, std::move(service), std::move(collection)));
  }

  // The service's name has another owner than when this connection was made, or none: the
  // daemon restarted or left, and its successor knows neither our session nor our proxies.
  // The proxy learns of owner changes from the bus's signals, which draining the context
  // delivers; the bus sends them before it routes any call to a new owner.
  bool stale() const {
    std::unique_ptr<gchar, decltype(&g_free)> now(
        g_dbus_proxy_get_name_owner(G_DBUS_PROXY(service_.get())), &g_free);
    return now == nullptr || owner_ != now.get();
  }

  // Asks the service itself, not the proxy's cached property: another client may have locked
  // the collection since the last call. Also the first sign of a service that went away.
  Attempt<void> check_unlocked() const {
    ErrorSlot error;
    auto got = await(context_, [&](GAsyncReadyCallback done, gpointer slot) {
      g_dbus_proxy_call(G_DBUS_PROXY(collection_.get()), "org.freedesktop.DBus.Properties.Get",
                        g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"),
                        G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, done, slot);
    });
    OwnedVariant reply(
        g_dbus_proxy_call_finish(G_DBUS_PROXY(collection_.get()), got.get(), error.out()));
    if (error.failed()) return base::fail_with(failure_of(error.get(), SecretServiceStep::Open));
    OwnedVariant boxed;
    {
      GVariant* inner = nullptr;
      g_variant_get(reply.get(), "(v)", &inner);
      boxed.reset(inner);
    }
    if (!g_variant_is_of_type(boxed.get(), G_VARIANT_TYPE_BOOLEAN)) {
      return base::fail_with(failure(KeychainCode::NoAccess, "Unreadable collection state"));
    }
    if (g_variant_get_boolean(boxed.get())) {
      return base::fail_with(failure(KeychainCode::NoAccess, "The default collection is locked"));
    }
    return {};
  }

  // The first item of the default collection with these attributes, or null when there is none.
  Attempt<GObjectPtr<SecretItem>> find(GHashTable* attributes) const {
    ErrorSlot error;
    auto searched = await(context_, [&](GAsyncReadyCallback done, gpointer slot) {
      secret_collection_search(collection_.get(), &kSchema, attributes, SECRET_SEARCH_NONE, nullptr,
                               done, slot);
    });
    GList* found = secret_collection_search_finish(collection_.get(), searched.get(), error.out());
    if (error.failed()) return base::fail_with(failure_of(error.get(), SecretServiceStep::Item));
    GObjectPtr<SecretItem> first;
    for (GList* node = found; node != nullptr; node = node->next) {
      if (!first) {
        first = GObjectPtr<SecretItem>::adopt(SECRET_ITEM(node->data));
      } else {
        g_object_unref(node->data);
      }
    }
    g_list_free(found);
    return first;
  }

  Attempt<void> set(std::string_view service, std::string_view account,
                    std::string_view secret) const {
    if (auto unlocked = check_unlocked(); !unlocked) return unlocked;
    Attributes attributes = attributes_of(service, account);
    auto item = find(attributes.get());
    if (!item) return base::fail_with(std::move(item).error());
    OwnedValue value(
        secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
    ErrorSlot error;
    if (*item) {
      SecretItem* existing = item->get();
      auto set = await(context_, [&](GAsyncReadyCallback done, gpointer slot) {
        secret_item_set_secret(existing, value.get(), nullptr, done, slot);
      });
      secret_item_set_secret_finish(existing, set.get(), error.out());
    } else {
      const std::string label = std::string(service) + ": " + std::string(account);
      auto made = await(context_, [&](GAsyncReadyCallback done, gpointer slot) {
        secret_item_create(collection_.get(), nullptr, attributes.get(), label.c_str(), value.get(),
                           SECRET_ITEM_CREATE_NONE, nullptr, done, slot);
      });
      auto created =
          GObjectPtr<SecretItem>::adopt(secret_item_create_finish(made.get(), error.out()));
    }
    if (error.failed()) return base::fail_with(failure_of(error.get(), SecretServiceStep::Item));
    return {};
  }

  // The item of this service and account in the unlocked default collection; not found when
  // there is none.
  Attempt<GObjectPtr<SecretItem>> find_existing(std::string_view service,
                                                std::string_view account) const {
    if (auto unlocked = check_unlocked(); !unlocked) {
      return base::fail_with(std::move(unlocked).error());
    }
    auto item = find(attributes_of(service, account).get());
    if (item && !*item) {
      return base::fail_with(failure(KeychainCode::NotFound, "No such item"));
    }
    return item;
  }

  Attempt<std::string> get(std::string_view service, std::string_view account) const {
    auto item = find_existing(service, account);
    if (!item) return base::fail_with(std::move(item).error());
    SecretItem* found = item->get();
    ErrorSlot error;
    auto loaded = await(context_, [&](GAsyncReadyCallback done, gpointer slot) {
      secret_item_load_secret(found, nullptr, done, slot);
    });
    secret_item_load_secret_finish(found, loaded.get(), error.out());
    if (error.failed()) return base::fail_with(failure_of(error.get(), SecretServiceStep::Item));
    OwnedValue value(secret_item_get_secret(found));
    if (value == nullptr) {
      return base::fail_with(failure(KeychainCode::PlatformFailure, "The item has no secret"));
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    return std::string(bytes, length);
  }

  Attempt<void> remove(std::string_view service, std::string_view account) const {
    auto item = find_existing(service, account);
    if (!item) return base::fail_with(std::move(item).error());
    SecretItem* found = item->get();
    ErrorSlot error;
    auto deleted = await(context_, [&](GAsyncReadyCallback done, gpointer slot) {
      secret_item_delete(found, nullptr, done, slot);
    });
    secret_item_delete_finish(found, deleted.get(), error.out());
    if (error.failed()) return base::fail_with(failure_of(error.get(), SecretServiceStep::Item));
    return {};
  }

 private:
  Connection(GMainContext* context, GObjectPtr<SecretService> service,
             GObjectPtr<SecretCollection> collection)
      : context_(context), service_(std::move(service)), collection_(std::move(collection)) {
    std::unique_ptr<gchar, decltype(&g_free)> owner(
        g_dbus_proxy_get_name_owner(G_DBUS_PROXY(service_.get())), &g_free);
    if (owner != nullptr) owner_ = owner.get();
  }

  GMainContext* context_;
  GObjectPtr<SecretService> service_;
  GObjectPtr<SecretCollection> collection_;
  std::string owner_;  // the service's unique name on the bus when connected
};

class SecretServiceBackend final : public Backend {
 public:
  explicit SecretServiceBackend(ConnectionUse use) : use_(use), context_(g_main_context_new()) {}

  ~SecretServiceBackend() override {
    std::lock_guard lock(mutex_);
    ContextScope scope(context_.get());
    connection_.reset();
    drain();
  }

  KeychainResult<void> set_secret(std::string_view service, std::string_view account,
                                  std::string_view secret) const override {
    return run<void>([&](const Connection& c) { return c.set(service, account, secret); });
  }

  KeychainResult<std::string> get_secret(std::string_view service,
                                         std::string_view account) const override {
    return run<std::string>([&](const Connection& c) { return c.get(service, account); });
  }

  KeychainResult<void> delete_secret(std::string_view service,
                                     std::string_view account) const override {
    return run<void>([&](const Connection& c) { return c.remove(service, account); });
  }

 private:
  // Runs op on the kept connection, opening one first when there is none. When the service
  // went away under a kept connection (the daemon restarted, say), the connection is dropped and
  // op runs once more on a fresh one; a connection opened by this very call is not retried.
  template <class T, class Op>
  KeychainResult<T> run(Op&& op) const {
    std::lock_guard lock(mutex_);
    ContextScope scope(context_.get());
    drain();
    if (connection_ != nullptr && connection_->stale()) connection_.reset();
    Attempt<T> outcome = attempt<T>(op);
    if (!outcome && reused_ && went_away(outcome.error())) {
      connection_.reset();
      outcome = attempt<T>(op);
    }
    if (!outcome) {
      if (went_away(outcome.error())) connection_.reset();
      Failed failed = std::move(outcome).error();
      finish();
      return base::fail_with(std::move(failed.status));
    }
    finish();
    if constexpr (std::is_void_v<T>) {
      return {};
    } else {
      return std::move(outcome).value();
    }
  }

  template <class T, class Op>
  Attempt<T> attempt(Op& op) const {
    reused_ = connection_ != nullptr;
    if (!connection_) {
      auto opened = Connection::open(context_.get());
      if (!opened) return base::fail_with(std::move(opened).error());
      connection_ = std::move(opened).value();
    }
    return op(*connection_);
  }

  // The error says so, or the service got a new owner while the call ran.
  bool went_away(const Failed& failed) const {
    if (failed.service_gone) return true;
    drain();
    return connection_ != nullptr && connection_->stale();
  }

  void finish() const {
    if (use_ == ConnectionUse::FreshPerCall) connection_.reset();
    drain();
  }

  // Signals and late replies queued for the connection's proxies since the last call.
  void drain() const {
    while (g_main_context_iteration(context_.get(), FALSE)) {
    }
  }

  const ConnectionUse use_;
  const OwnedContext context_;
  mutable std::mutex mutex_;
  mutable std::unique_ptr<Connection> connection_;
  mutable bool reused_ = false;
};

}  // namespace

std::unique_ptr<Backend> make_secret_service(ConnectionUse use) {
  return std::make_unique<SecretServiceBackend>(use);
}

const Backend& secret_service() {
  // Never destroyed: the process's connection lives until the process ends.
  static const Backend* const backend = make_secret_service(ConnectionUse::Kept).release();
  return *backend;
}

}  // namespace platform::keychain
