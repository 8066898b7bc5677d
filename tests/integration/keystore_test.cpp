// The keystore against a real Secret Service (gnome-keyring on a private session bus). Other
// clients are played by libsecret and secret-tool directly.
#include "shell/keystore.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/runtime/gobject_ptr.h"

namespace {

// This is the service attribute the keystore writes. The tests find its items by this value and an
// account.
constexpr const char* kService = "quendra-workspace";

using platform::GObjectPtr;

// Owns a GError that a call fills through &raw, and frees it on scope exit. text() gives an empty
// string when no error was set.
struct ErrorSlot {
  GError* raw = nullptr;
  ~ErrorSlot() {
    if (raw != nullptr) g_error_free(raw);
  }
  std::string text() const { return raw == nullptr ? "" : raw->message; }
};

// stdout of a command, and whether it exited with 0.
struct Run {
  bool ok;
  std::string out;
};

// Runs a command directly, with no shell, searching PATH. ok needs both a successful spawn and a
// zero exit status. Stdout is kept and stderr is dropped. The args are taken by value so argv can
// hold writable char pointers into strings that live until the spawn returns.
Run run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint status = 0;
  ErrorSlot error;
  bool spawned = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                              &out, &err, &status, &error.raw);
  // out stays null when the spawn fails, so the result's text is then empty.
  Run result{spawned && g_spawn_check_wait_status(status, nullptr), out ? out : ""};
  g_free(out);
  g_free(err);
  return result;
}

// Items of any collection, locked or not, with exactly this service and account.
int count_items(const std::string& service, const std::string& account) {
  Run search = run({"secret-tool", "search", "--all", "service", service, "account", account});
  int count = 0;
  // The first item is found by its first '[' anywhere, and each later item by a '[' that starts a
  // line. The ++at moves past the matched newline; without it, find would match the same "\n["
  // forever. For example, output with blocks starting "[/a" and "\n[/b" counts 2.
  for (size_t at = search.out.find('['); at != std::string::npos; at = search.out.find("\n[", at)) {
    ++count;
    ++at;
  }
  return count;
}

// secret-tool's view of the secret; none when it finds no item.
std::optional<std::string> lookup(const std::string& service, const std::string& account) {
  // A nonzero exit, such as when no item matches, gives none. Otherwise the secret is
  // secret-tool's raw stdout.
  Run found = run({"secret-tool", "lookup", "service", service, "account", account});
  if (!found.ok) return std::nullopt;
  return found.out;
}

// Another program's schema: its items carry an xdg:schema attribute that ours never asks for.
const SecretSchema kOtherClient = {
    "org.example.OtherClient",
    SECRET_SCHEMA_NONE,
    {
        {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
};

// Stores an item under the other schema in the named collection. The content type lets a test
// write bytes that are not text.
void write_as_other_client(const char* collection, const std::string& service,
                           const std::string& account, const std::string& bytes,
                           const char* content_type = "text/plain") {
  SecretValue* value =
      secret_value_new(bytes.data(), static_cast<gssize>(bytes.size()), content_type);
  ErrorSlot error;
  secret_password_store_binary_sync(&kOtherClient, collection, "other client", value, nullptr,
                                    &error.raw, "service", service.c_str(), "account",
                                    account.c_str(), nullptr);
  secret_value_unref(value);
  ASSERT_EQ(error.raw, nullptr) << error.text();
}

// A service connection of the test's own and one collection of it, by alias.
struct OpenCollection {
  GObjectPtr<SecretService> service;
  GObjectPtr<SecretCollection> collection;
};

// Opens a connection of its own, separate from the keystore's. It stops with a null collection if
// the service can't be opened. Failures are recorded with EXPECT because the helper returns a
// value, so callers assert on the collection themselves.
OpenCollection open_collection(const char* alias) {
  ErrorSlot error;
  OpenCollection open;
  open.service = GObjectPtr<SecretService>::adopt(secret_service_open_sync(
      SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_NONE, nullptr, &error.raw));
  EXPECT_EQ(error.raw, nullptr) << error.text();
  if (!open.service) return open;
  open.collection = GObjectPtr<SecretCollection>::adopt(secret_collection_for_alias_sync(
      open.service.get(), alias, SECRET_COLLECTION_NONE, nullptr, &error.raw));
  EXPECT_EQ(error.raw, nullptr) << error.text();
  EXPECT_TRUE(open.collection) << alias;
  return open;
}

// All items of one collection with this service and account, secrets loaded.
std::vector<GObjectPtr<SecretItem>> items_in(SecretCollection* collection,
                                             const std::string& service,
                                             const std::string& account) {
  // The table has no destroy functions and only borrows the service and account strings. It is
  // released right after the search, while both strings are still alive.
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
  g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
  ErrorSlot error;
  // SEARCH_ALL returns every match rather than the first one. LOAD_SECRETS fetches the values now,
  // so secret_item_get_secret later has them.
  GList* found = secret_collection_search_sync(
      collection, nullptr, attributes,
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), nullptr,
      &error.raw);
  g_hash_table_unref(attributes);
  EXPECT_EQ(error.raw, nullptr) << error.text();
  std::vector<GObjectPtr<SecretItem>> items;
  for (GList* node = found; node != nullptr; node = node->next) {
    // adopt takes over the reference the list held on each item, so only the list cells are freed
    // afterwards.
    items.push_back(GObjectPtr<SecretItem>::adopt(SECRET_ITEM(node->data)));
  }
  g_list_free(found);
  return items;
}

// Asks the bus daemon whether the name org.freedesktop.secrets has an owner. Any bus failure
// counts as no service, which skips the keyring tests and lets the no-service test run.
bool secret_service_on_bus() {
  ErrorSlot error;
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error.raw);
  if (bus == nullptr) return false;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (reply == nullptr) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

// Leaves no item of the keys this test touches, in any collection.
class KeystoreOnKeyring : public testing::Test {
 protected:
  // Clears all six service and account pairs the tests touch, then asserts each is gone, so no
  // test sees another's items. The result of clear itself is not checked; only the count
  // afterwards matters.
  void SetUp() override {
    if (!secret_service_on_bus()) GTEST_SKIP() << "needs a Secret Service on the session bus";
    for (const char* service : {kService, "other-service"}) {
      for (const char* account : {"auth_token", "base_url", "other"}) {
        run({"secret-tool", "clear", "service", service, "account", account});
        ASSERT_EQ(count_items(service, account), 0);
      }
    }
  }

  // An error becomes the text "<error>" inside the optional. A comparison with none or with a
  // value then fails visibly, next to the recorded error text.
  static std::optional<std::string> get(std::string_view key) {
    auto got = shell::keystore_get(key);
    EXPECT_TRUE(got) << got.error();
    return got ? *got : std::optional<std::string>("<error>");
  }
};

TEST_F(KeystoreOnKeyring, AbsentKeyIsNoneAndDeletesCleanly) {
  EXPECT_EQ(get("auth_token"), std::nullopt);
  auto deleted = shell::keystore_delete("auth_token");
  EXPECT_TRUE(deleted) << deleted.error();
  EXPECT_EQ(get("auth_token"), std::nullopt);
}

// The cases cover the empty string, quotes and escapes, multibyte UTF-8, a URL with special
// characters, and 64 KiB. Each value is read back both through the keystore and through
// secret-tool.
TEST_F(KeystoreOnKeyring, ValuesRoundTripByteForByte) {
  const std::string cases[] = {
      "",
      "tok-123",
      "quote\" apostrophe' backslash\\ \\n\nnewline\r\ttab",
      "non-ASCII: \xC3\xA9\xC3\xA0 \xE2\x82\xAC \xF0\x9F\x94\x91 \xE4\xB8\xAD\xE6\x96\x87",
      "https://app.tovarel.com/?a=1&b=%20#frag",
      std::string(64 * 1024, 'x'),
  };
  for (const std::string& value : cases) {
    SCOPED_TRACE(value.substr(0, 60));
    auto stored = shell::keystore_store("auth_token", value);
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_EQ(get("auth_token"), value);  // the empty text, not none
    EXPECT_EQ(lookup(kService, "auth_token"), value) << "secret-tool must find the same item";
  }
}

// A second store under the same key leaves one item holding the newer value, not two items.
TEST_F(KeystoreOnKeyring, StoreReplacesTheItemInPlace) {
  ASSERT_TRUE(shell::keystore_store("auth_token", "first"));
  ASSERT_TRUE(shell::keystore_store("auth_token", "second"));
  EXPECT_EQ(count_items(kService, "auth_token"), 1);
  EXPECT_EQ(get("auth_token"), "second");
}

TEST_F(KeystoreOnKeyring, DeleteRemovesTheItem) {
  ASSERT_TRUE(shell::keystore_store("base_url", "https://app.tovarel.com"));
  auto deleted = shell::keystore_delete("base_url");
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_EQ(count_items(kService, "base_url"), 0);
  EXPECT_EQ(get("base_url"), std::nullopt);
}

// Opens the default collection separately to inspect the stored item's attributes, label and
// content type.
TEST_F(KeystoreOnKeyring, ItemHoldsTheValueAsTextAndNowhereElse) {
  ASSERT_TRUE(shell::keystore_store("auth_token", "s3cr3t-value"));
  OpenCollection keyring = open_collection(SECRET_COLLECTION_DEFAULT);
  ASSERT_TRUE(keyring.collection);
  auto items = items_in(keyring.collection.get(), kService, "auth_token");
  ASSERT_EQ(items.size(), 1u);
  SecretItem* item = items[0].get();

  GHashTable* attributes = secret_item_get_attributes(item);
  std::set<std::string> pairs;
  GHashTableIter at;
  gpointer name = nullptr;
  gpointer text = nullptr;
  g_hash_table_iter_init(&at, attributes);
  while (g_hash_table_iter_next(&at, &name, &text)) {
    // Each attribute becomes "name=value", so the whole set compares in one check.
    pairs.insert(std::string(static_cast<char*>(name)) + "=" + static_cast<char*>(text));
  }
  g_hash_table_unref(attributes);
  // gnome-keyring gives items without a schema its generic one when it reloads the keyring file.
  pairs.erase("xdg:schema=org.freedesktop.Secret.Generic");
  EXPECT_EQ(pairs, (std::set<std::string>{"account=auth_token", "service=quendra-workspace"}));

  gchar* label = secret_item_get_label(item);
  // The label is visible without unlocking, so the secret's text must not appear in it.
  EXPECT_EQ(std::string(label).find("s3cr3t"), std::string::npos) << label;
  g_free(label);

  SecretValue* value = secret_item_get_secret(item);
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(secret_value_get_content_type(value), "text/plain");
  EXPECT_STREQ(secret_value_get_text(value), "s3cr3t-value");
  secret_value_unref(value);
}

// The other client writes non-UTF-8 bytes as octet-stream. Reading them fails with this exact
// text. A store then replaces that item instead of adding a second one, and a delete removes an
// item of the other schema. Together these show the keystore matches on service and account alone.
TEST_F(KeystoreOnKeyring, BytesThatAreNotUtf8) {
  const std::string bytes = "\xFF\xFEtok\xC0\xAF";
  write_as_other_client(SECRET_COLLECTION_DEFAULT, kService, "auth_token", bytes,
                        "application/octet-stream");
  auto got = shell::keystore_get("auth_token");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "keystore get error: Data is not UTF-8 encoded");

  ASSERT_TRUE(shell::keystore_store("auth_token", "fresh"));
  EXPECT_EQ(count_items(kService, "auth_token"), 1) << "the other client's item is overwritten";
  EXPECT_EQ(get("auth_token"), "fresh");

  write_as_other_client(SECRET_COLLECTION_DEFAULT, kService, "base_url", bytes);
  ASSERT_TRUE(shell::keystore_delete("base_url"));
  EXPECT_EQ(count_items(kService, "base_url"), 0);
}

// The item in the session collection carries the same service and account, yet get reports none.
// This shows the keystore reads only the default collection.
TEST_F(KeystoreOnKeyring, LeavesOtherItemsAlone) {
  write_as_other_client(SECRET_COLLECTION_DEFAULT, kService, "other", "other account");
  write_as_other_client(SECRET_COLLECTION_DEFAULT, "other-service", "auth_token", "other service");
  // Same service and account, but outside the default collection.
  write_as_other_client(SECRET_COLLECTION_SESSION, kService, "auth_token", "session collection");

  EXPECT_EQ(get("auth_token"), std::nullopt);
  ASSERT_TRUE(shell::keystore_store("auth_token", "mine"));
  EXPECT_EQ(get("auth_token"), "mine");
  ASSERT_TRUE(shell::keystore_delete("auth_token"));
  EXPECT_EQ(get("auth_token"), std::nullopt);

  // All three of the other client's items survive the store and delete.
  EXPECT_EQ(lookup(kService, "other"), "other account");
  EXPECT_EQ(lookup("other-service", "auth_token"), "other service");
  OpenCollection session = open_collection(SECRET_COLLECTION_SESSION);
  ASSERT_TRUE(session.collection);
  auto items = items_in(session.collection.get(), kService, "auth_token");
  ASSERT_EQ(items.size(), 1u);
  SecretValue* value = secret_item_get_secret(items[0].get());
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(secret_value_get_text(value), "session collection");
  secret_value_unref(value);
}

// Each operation's template filled with the no-access text and the description the system gave.
void expect_no_access(const std::string& description_part) {
  // Each call returns an empty string on success, so the prefix assertion then fails and shows
  // that empty text. The expected error is "keystore <operation> error: Couldn't access platform
  // secure storage: " followed by text containing description_part.
  struct Case {
    const char* operation;
    std::function<std::string()> call;
  };
  const Case cases[] = {
      {"store",
       [] {
         auto r = shell::keystore_store("auth_token", "value");
         return r ? std::string() : r.error();
       }},
      {"get",
       [] {
         auto r = shell::keystore_get("auth_token");
         return r ? std::string() : r.error();
       }},
      {"delete",
       [] {
         auto r = shell::keystore_delete("auth_token");
         return r ? std::string() : r.error();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    // Steady clock, so that wall-clock changes can't distort the measured time.
    auto started = std::chrono::steady_clock::now();
    std::string error = c.call();
    auto took =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started);
    std::string prefix = std::string("keystore ") + c.operation +
                         " error: Couldn't access platform secure storage: ";
    ASSERT_EQ(error.substr(0, prefix.size()), prefix) << error;
    EXPECT_NE(error.find(description_part), std::string::npos) << error;
    // How long a failing call takes, for the record; a hang is caught by the test's timeout.
    testing::Test::RecordProperty(std::string(c.operation) + "_ms", std::to_string(took.count()));
    std::printf("%s failed in %.1f ms\n", c.operation, took.count());
  }
}

// Run inside a session without a keyring; with one present, there is nothing to show.
TEST(NoSecretService, EveryOperationFailsWithNoAccess) {
  if (secret_service_on_bus()) GTEST_SKIP() << "a Secret Service is on the bus";
  expect_no_access("org.freedesktop.secrets");
}

// Run with a login keyring that exists but was never unlocked in this session.
TEST(LockedKeyring, EveryOperationFailsWithNoAccessAndNoPrompt) {
  if (!secret_service_on_bus()) GTEST_SKIP() << "needs a Secret Service on the session bus";
  OpenCollection keyring = open_collection(SECRET_COLLECTION_DEFAULT);
  ASSERT_TRUE(keyring.collection);
  // A collection that is already unlocked can't show this case, so the test is skipped.
  if (!secret_collection_get_locked(keyring.collection.get())) {
    GTEST_SKIP() << "needs a locked default collection";
  }
  expect_no_access("The default collection is locked");
}

// Locks the default collection for good (unlocking needs a prompt), so it runs on its own.
TEST(LockedDefaultCollection, EveryOperationFailsWithNoAccessAndNoPrompt) {
  if (!secret_service_on_bus()) GTEST_SKIP() << "needs a Secret Service on the session bus";
  // Stores first so an item exists before the lock. The count at the end shows the failed store
  // and delete left it in place.
  ASSERT_TRUE(shell::keystore_store("auth_token", "before lock"));
  OpenCollection keyring = open_collection(SECRET_COLLECTION_DEFAULT);
  ASSERT_TRUE(keyring.collection);
  // A one-element GList built on the stack, with no next or prev, holding only the default
  // collection for this call.
  GList objects = {keyring.collection.get(), nullptr, nullptr};
  ErrorSlot error;
  // No cancellable, and the list of objects that were locked is not asked for.
  secret_service_lock_sync(keyring.service.get(), &objects, nullptr, nullptr, &error.raw);
  ASSERT_EQ(error.raw, nullptr) << error.text();

  expect_no_access("The default collection is locked");
  EXPECT_EQ(count_items(kService, "auth_token"), 1) << "the locked item stays as it was";
}

}  // namespace
