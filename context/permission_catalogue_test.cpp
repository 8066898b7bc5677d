/*
 * Tests of build_permission_catalogue, expand_permissions and insert_or_replace. They check the
 * namespace order and counts, the allow/deny naming rule with its twin records, the order in which
 * permissions iterate, and that default sets keep their order and name real entries. They also
 * check what the application's capability reaches, and that expansion refuses unknown references
 * and sets that nest without end.
 */
#include "context/permission_catalogue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace context {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class Catalogue : public testing::Test {
 protected:
  const PermissionCatalogue catalogue = build_permission_catalogue();

  // find is dereferenced without a check, so ns may only be given names the catalogue holds.
  const PluginPermissions& ns(std::string_view name) const { return catalogue.find(name)->second; }
};

std::vector<std::string> keys_of(const auto& map) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : map) keys.push_back(key);
  return keys;
}

TEST_F(Catalogue, NamespacesInByteOrderWithTheirCounts) {
  EXPECT_THAT(keys_of(catalogue),
              ElementsAre("core", "core:app", "core:event", "core:image", "core:menu", "core:path",
                          "core:resources", "core:tray", "core:webview", "core:window", "shell"));
  // Each namespace has two permissions per command; core:event, for example, has 4 commands and 8
  // permissions. "core" has none of its own, only 9 default entries.
  const struct {
    std::string_view name;
    size_t permissions, default_entries;
  } counts[] = {{"core", 0, 9},           {"core:app", 28, 7},   {"core:event", 8, 4},
                {"core:image", 10, 5},    {"core:menu", 44, 22}, {"core:path", 16, 8},
                {"core:resources", 2, 1}, {"core:tray", 22, 11}, {"core:webview", 36, 4},
                {"core:window", 152, 26}, {"shell", 10, 1}};
  size_t commands = 0, permissions = 0;
  for (const auto& c : counts) {
    SCOPED_TRACE(c.name);
    const PluginPermissions& entry = ns(c.name);
    EXPECT_EQ(entry.permissions.size(), c.permissions);
    ASSERT_TRUE(entry.default_set.has_value());
    EXPECT_EQ(entry.default_set->identifier, "default");
    EXPECT_EQ(entry.default_set->description, "");
    EXPECT_EQ(entry.default_set->permissions.size(), c.default_entries);
    EXPECT_THAT(entry.named_sets, IsEmpty());
    EXPECT_FALSE(entry.scope_schema.has_value());
    permissions += entry.permissions.size();
    // Only allowed lists are counted, so each command counts once although it has two records: 164
    // commands give 328 permissions.
    for (const auto& [id, permission] : entry.permissions)
      commands += permission.commands_allowed.size();
  }
  EXPECT_EQ(commands, 164u);
  EXPECT_EQ(permissions, 328u);
}

TEST_F(Catalogue, EveryPermissionFollowsTheNamingRule) {
  for (const auto& [name, entry] : catalogue) {
    for (const auto& [id, p] : entry.permissions) {
      SCOPED_TRACE(name + " " + id);
      EXPECT_EQ(p.identifier, id);
      const bool allow = id.starts_with("allow-");
      ASSERT_TRUE(allow || id.starts_with("deny-"));
      const auto& named = allow ? p.commands_allowed : p.commands_denied;
      const auto& other = allow ? p.commands_denied : p.commands_allowed;
      ASSERT_EQ(named.size(), 1u);
      EXPECT_THAT(other, IsEmpty());
      std::string kebab = named[0];
      for (char& c : kebab) {
        // Commands hold only lowercase letters and '_', so turning '_' into '-' cannot collide
        // with a name that already has a '-'.
        EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '_') << named[0];
        if (c == '_') c = '-';
      }
      EXPECT_EQ(id, (allow ? "allow-" : "deny-") + kebab);
      // Its twin names the same command.
      const auto twin = entry.permissions.find((allow ? "deny-" : "allow-") + kebab);
      ASSERT_NE(twin, entry.permissions.end());
      EXPECT_EQ((allow ? twin->second.commands_denied : twin->second.commands_allowed), named);
      EXPECT_FALSE(p.description || p.scope_allowed || p.scope_denied || p.platforms || p.version);
    }
  }
}

TEST_F(Catalogue, PermissionsIterateAllowThenDenyEachAscending) {
  // Every allow- key precedes every deny- key because 'a' sorts before 'd'.
  EXPECT_THAT(keys_of(ns("core:event").permissions),
              ElementsAre("allow-emit", "allow-emit-to", "allow-listen", "allow-unlisten",
                          "deny-emit", "deny-emit-to", "deny-listen", "deny-unlisten"));
  const auto& window = ns("core:window").permissions;
  EXPECT_THAT(window.at("deny-set-title").commands_denied, ElementsAre("set_title"));
  EXPECT_THAT(window.at("deny-set-title").commands_allowed, IsEmpty());
  EXPECT_THAT(window.at("allow-set-title").commands_allowed, ElementsAre("set_title"));
  EXPECT_THAT(window.at("allow-set-title").commands_denied, IsEmpty());
  EXPECT_THAT(ns("core").permissions, IsEmpty());
  // core has a default set only, so a permission found in three other namespaces is absent here.
  EXPECT_FALSE(ns("core").permissions.contains("allow-new"));
}

TEST_F(Catalogue, SharedIdentifiersAreSeparateRecordsPerNamespace) {
  std::vector<const Permission*> found;
  for (const auto& [name, entry] : catalogue) {
    // The catalogue iterates in byte order, which fixes found as image, menu, then tray.
    if (const auto it = entry.permissions.find("allow-new"); it != entry.permissions.end()) {
      EXPECT_THAT(it->second.commands_allowed, ElementsAre("new"));
      found.push_back(&it->second);
    }
  }
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(&ns("core:image").permissions.at("allow-new"), found[0]);
  EXPECT_EQ(&ns("core:menu").permissions.at("allow-new"), found[1]);
  EXPECT_EQ(&ns("core:tray").permissions.at("allow-new"), found[2]);
  // Each of these commands belongs to more than one namespace, each with its own records.
  for (std::string_view command : {"close", "is_enabled", "set_enabled", "set_icon", "set_title"}) {
    int owners = 0;
    for (const auto& [name, entry] : catalogue)
      for (const auto& [id, p] : entry.permissions)
        owners += !p.commands_allowed.empty() && p.commands_allowed[0] == command;
    EXPECT_GT(owners, 1) << command;
  }
}

TEST_F(Catalogue, DefaultSetsKeepTheirOwnOrderAndNameExistingEntries) {
  EXPECT_THAT(
      ns("core:app").default_set->permissions,
      ElementsAre("allow-version", "allow-name", "allow-platform-version", "allow-identifier",
                  "allow-bundle-type", "allow-register-listener", "allow-remove-listener"));
  EXPECT_THAT(ns("core").default_set->permissions,
              ElementsAre("core:path:default", "core:event:default", "core:window:default",
                          "core:webview:default", "core:app:default", "core:image:default",
                          "core:resources:default", "core:menu:default", "core:tray:default"));
  for (const auto& [name, entry] : catalogue) {
    for (const std::string& ref : entry.default_set->permissions) {
      if (name == "core") {
        ASSERT_TRUE(ref.ends_with(":default")) << ref;
        // Removing the 8 characters of ":default" leaves the target namespace's name.
        const auto target = catalogue.find(ref.substr(0, ref.size() - 8));
        ASSERT_NE(target, catalogue.end()) << ref;
        EXPECT_TRUE(target->second.default_set.has_value());
      } else {
        EXPECT_TRUE(ref.starts_with("allow-")) << ref;
        EXPECT_TRUE(entry.permissions.contains(ref)) << name << " " << ref;
      }
    }
  }
}

TEST_F(Catalogue, CapabilityReachesNinetyFiveCommandsTheWindowDefaultsTwice) {
  // core:default reaches nine default sets, including the window set. The window set is then
  // reached again directly, and the allow- permissions add a few commands more, giving 95 distinct
  // commands, 26 of them twice: 121 in all.
  const auto reached = expand_permissions(catalogue, capability_permissions());
  ASSERT_TRUE(reached.ok()) << reached.error();
  std::map<std::string, int> times;
  for (const ReachedCommand& r : *reached) {
    EXPECT_TRUE(r.allowed);
    ++times[std::string(r.namespace_name) + "|" + std::string(r.command)];
  }
  EXPECT_EQ(times.size(), 95u);
  size_t twice = 0;
  for (const auto& [key, n] : times) {
    if (n == 2) {
      ++twice;
      EXPECT_TRUE(key.starts_with("core:window|")) << key;
    } else {
      EXPECT_EQ(n, 1) << key;
    }
  }
  EXPECT_EQ(twice, 26u);
  EXPECT_EQ(reached->size(), 95u + 26u);
  // Order of reaching: core:default begins with the path set.
  EXPECT_EQ(reached->front().namespace_name, "core:path");
  EXPECT_EQ(reached->front().command, "resolve_directory");
  // The last reference, "shell:allow-open", supplies the last command.
  EXPECT_EQ(reached->back().namespace_name, "shell");
  EXPECT_EQ(reached->back().command, "open");
}

TEST_F(Catalogue, ExpansionRefusesUnknownReferences) {
  // The cases are an unknown permission, an unknown namespace, a reference with no namespace, and
  // an unknown deny- identifier.
  const std::string_view cases[] = {"core:window:allow-nothing", "core:nowhere:default",
                                    "allow-open", "shell:deny-nothing"};
  for (std::string_view ref : cases) {
    const std::string_view list[] = {ref};
    EXPECT_FALSE(expand_permissions(catalogue, list).ok()) << ref;
  }
  const std::string_view deny[] = {"shell:deny-open"};
  const auto denied = expand_permissions(catalogue, deny);
  ASSERT_TRUE(denied.ok());
  ASSERT_EQ(denied->size(), 1u);
  // A deny- permission reaches its command with allowed false.
  EXPECT_FALSE(denied->front().allowed);
}

TEST_F(Catalogue, SetsReferringToThemselvesStopInsteadOfRecursingForever) {
  PermissionCatalogue looping = catalogue;
  // The unqualified "default" sends the shell default set back into itself until the depth limit
  // fails it.
  looping.at("shell").default_set->permissions = {"default"};
  const std::string_view list[] = {"shell:default"};
  EXPECT_FALSE(expand_permissions(looping, list).ok());
}

TEST(OrderedMap, InsertingAnExistingKeyReplacesAndHandsTheOldValueBack) {
  OrderedMap<int> map;
  EXPECT_EQ(insert_or_replace(map, "b", 1), std::nullopt);
  EXPECT_EQ(insert_or_replace(map, "a", 2), std::nullopt);
  // The second insert of "b" hands back the 1 it replaced and stores 3.
  EXPECT_EQ(insert_or_replace(map, "b", 3), std::optional<int>(1));
  EXPECT_EQ(map.at("b"), 3);
  // Byte order with the prefix rule: the shorter key first.
  insert_or_replace(map, "core:app", 0);
  insert_or_replace(map, "core", 0);
  // The non-ASCII byte after "core:" compares above 'a', so this key sorts after "core:app".
  insert_or_replace(map, "core:\xc3\xa9", 0);
  EXPECT_THAT(keys_of(map), ElementsAre("a", "b", "core", "core:app", "core:\xc3\xa9"));
}

}  // namespace
}  // namespace context
