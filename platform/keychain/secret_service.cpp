// The Secret Service backend: libsecret's synchronous API over a service proxy of our own, so
// that every call starts from a fresh connection state and leaves nothing cached behind.
#include <gio/gio.h>
#include <libsecret/secret.h>

#include <memory>
#include <string>

#include "platform/keychain/keychain.h"
#include "platform/keychain/secret_service_status.h"

namespace platform::keychain {
namespace {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using Owned = std::unique_ptr<T, GObjectUnref>;

struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using OwnedValue = std::unique_ptr<SecretValue, SecretValueUnref>;

struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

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

KeychainStatus failure(KeychainCode code, std::string description) {
  return {code, std::move(description)};
}

// The service connection and its default collection, released together.
struct DefaultCollection {
  Owned<SecretService> service;
  Owned<SecretCollection> collection;
};

// Never unlocks: a locked collection would need a prompt, which may wait on the user for as
// long as they like, so it counts as no access instead.
KeychainResult<DefaultCollection> open_default_collection() {
  ErrorSlot error;
  Owned<SecretService> service(secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr,
                                                        SECRET_SERVICE_NONE, nullptr, error.out()));
  if (error.failed()) {
    return base::fail_with(status_from_error(error.get(), SecretServiceStep::kOpen));
  }
  Owned<SecretCollection> collection(secret_collection_for_alias_sync(
      service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, error.out()));
  if (error.failed()) {
    return base::fail_with(status_from_error(error.get(), SecretServiceStep::kOpen));
  }
  if (collection == nullptr) {
    return base::fail_with(failure(KeychainCode::kNoAccess, "No default collection"));
  }
  if (secret_collection_get_locked(collection.get())) {
    return base::fail_with(failure(KeychainCode::kNoAccess, "The default collection is locked"));
  }
  return DefaultCollection{std::move(service), std::move(collection)};
}

Attributes attributes_of(const std::string& service, const std::string& account) {
  return Attributes(secret_attributes_build(&kSchema, "service", service.c_str(), "account",
                                            account.c_str(), nullptr));
}

// The first item of the default collection with these attributes, or null when there is none.
KeychainResult<Owned<SecretItem>> find_item(SecretCollection* collection, GHashTable* attributes) {
  ErrorSlot error;
  GList* found = secret_collection_search_sync(collection, &kSchema, attributes, SECRET_SEARCH_NONE,
                                               nullptr, error.out());
  if (error.failed()) {
    return base::fail_with(status_from_error(error.get(), SecretServiceStep::kItem));
  }
  Owned<SecretItem> first;
  for (GList* node = found; node != nullptr; node = node->next) {
    if (first == nullptr) {
      first.reset(SECRET_ITEM(node->data));
    } else {
      g_object_unref(node->data);
    }
  }
  g_list_free(found);
  return first;
}

struct Found {
  DefaultCollection store;
  Attributes attributes;
  Owned<SecretItem> item;  // null when absent
};

KeychainResult<Found> open_and_find(std::string_view service, std::string_view account) {
  auto store = open_default_collection();
  if (!store) return base::fail_with(std::move(store).error());
  Attributes attributes = attributes_of(std::string(service), std::string(account));
  auto item = find_item(store->collection.get(), attributes.get());
  if (!item) return base::fail_with(std::move(item).error());
  return Found{std::move(store).value(), std::move(attributes), std::move(item).value()};
}

KeychainStatus not_found() {
  return failure(KeychainCode::kNotFound, "No such item");
}

class SecretServiceBackend final : public Backend {
 public:
  KeychainResult<void> set_secret(std::string_view service, std::string_view account,
                                  std::string_view secret) const override {
    auto found = open_and_find(service, account);
    if (!found) return base::fail_with(std::move(found).error());
    OwnedValue value(
        secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
    ErrorSlot error;
    if (found->item != nullptr) {
      secret_item_set_secret_sync(found->item.get(), value.get(), nullptr, error.out());
    } else {
      std::string label = std::string(service) + ": " + std::string(account);
      Owned<SecretItem> created(secret_item_create_sync(
          found->store.collection.get(), nullptr, found->attributes.get(), label.c_str(),
          value.get(), SECRET_ITEM_CREATE_NONE, nullptr, error.out()));
    }
    if (error.failed()) {
      return base::fail_with(status_from_error(error.get(), SecretServiceStep::kItem));
    }
    return {};
  }

  KeychainResult<std::string> get_secret(std::string_view service,
                                         std::string_view account) const override {
    auto found = open_and_find(service, account);
    if (!found) return base::fail_with(std::move(found).error());
    if (found->item == nullptr) return base::fail_with(not_found());
    ErrorSlot error;
    secret_item_load_secret_sync(found->item.get(), nullptr, error.out());
    if (error.failed()) {
      return base::fail_with(status_from_error(error.get(), SecretServiceStep::kItem));
    }
    OwnedValue value(secret_item_get_secret(found->item.get()));
    if (value == nullptr) {
      return base::fail_with(failure(KeychainCode::kPlatformFailure, "The item has no secret"));
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    return std::string(bytes, length);
  }

  KeychainResult<void> delete_secret(std::string_view service,
                                     std::string_view account) const override {
    auto found = open_and_find(service, account);
    if (!found) return base::fail_with(std::move(found).error());
    if (found->item == nullptr) return base::fail_with(not_found());
    ErrorSlot error;
    secret_item_delete_sync(found->item.get(), nullptr, error.out());
    if (error.failed()) {
      return base::fail_with(status_from_error(error.get(), SecretServiceStep::kItem));
    }
    return {};
  }
};

}  // namespace

const Backend& secret_service() {
  static const SecretServiceBackend backend{};
  return backend;
}

}  // namespace platform::keychain
