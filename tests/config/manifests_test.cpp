// The permission manifests: which manifests, how many permissions, their order and default sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_context.h"
#include "host/group_commands.h"

namespace {

// Keeps the manifests of a single built context for all tests here; the rest of that context is
// dropped once they are taken out. The tests narrow down step by step: first the keys and counts,
// then the naming rule inside each manifest, then the exact default sets, and last the match with
// the command names the host exports. Expected values are written out as tables, so a deliberate
// change to a manifest has to be made here too, often in more than one test.
const host::PermissionManifests& manifests() {
  static const host::PermissionManifests m = config::build_app_context().manifests;
  return m;
}

using Names = std::vector<std::string>;

// Walks the manifests and the table in step, so the order of the rows is itself under test.
// "__app-acl__" comes first because "_" sorts before "c" in ASCII, and "core" precedes the longer
// keys that begin with it.
TEST(Manifests, KeysInByteOrderWithTheirSizes) {
  struct Row {
    const char* key;
    size_t permissions;
    // Signed so that -1 can tell a missing default set from an empty one.
    int default_members;  // -1: no default set
  };
  const Row rows[] = {
      {"__app-acl__", 40, -1}, {"core", 0, 9},           {"core:app", 30, 8},
      {"core:event", 8, 4},    {"core:image", 10, 5},    {"core:menu", 44, 22},
      {"core:path", 16, 8},    {"core:resources", 2, 1}, {"core:tray", 24, 12},
      {"core:webview", 36, 4}, {"core:window", 156, 28},
  };
  // Has to hold before the loop, which takes rows[i++] without a bound of its own.
  ASSERT_EQ(manifests().size(), std::size(rows));
  size_t i = 0, total = 0;
  for (const auto& [key, m] : manifests()) {
    const Row& row = rows[i++];
    SCOPED_TRACE(key);
    EXPECT_EQ(key, row.key);
    EXPECT_EQ(m.permissions.size(), row.permissions);
    EXPECT_TRUE(m.permission_sets.empty());
    if (row.default_members < 0) {
      EXPECT_FALSE(m.default_set.has_value());
    } else {
      ASSERT_TRUE(m.default_set.has_value());
      EXPECT_EQ(m.default_set->identifier, "default");
      EXPECT_EQ(m.default_set->description, "");
      EXPECT_EQ(m.default_set->members.size(), static_cast<size_t>(row.default_members));
    }
    total += m.permissions.size();
  }
  // The sum of the permission column; a permission added to one manifest changes both its row and
  // this total.
  EXPECT_EQ(total, 366u);
}

// Every permission allows or denies exactly its own command; allow- sort before deny-; every
// command has both; default members are allow- permissions of the same manifest.
TEST(Manifests, PermissionsFollowTheNamingRule) {
  for (const auto& [key, m] : manifests()) {
    SCOPED_TRACE(key);
    bool seen_deny = false;
    for (const auto& [id, p] : m.permissions) {
      SCOPED_TRACE(id);
      EXPECT_EQ(p.identifier, id);
      const bool allow = id.starts_with("allow-");
      ASSERT_TRUE(allow || id.starts_with("deny-"));
      // Tested before the flag is updated: once a deny- identifier has gone by, a later allow- one
      // breaks the order.
      EXPECT_FALSE(allow && seen_deny) << "allow- after deny-";
      seen_deny |= !allow;
      const Names& named = allow ? p.allowed_commands : p.denied_commands;
      const Names& other = allow ? p.denied_commands : p.allowed_commands;
      ASSERT_EQ(named.size(), 1u);
      EXPECT_TRUE(other.empty());
      std::string expected = named[0];
      // Identifiers use dashes where commands use underscores: tts_available becomes
      // tts-available, which must equal what follows the first dash of allow-tts-available. Later
      // dashes belong to the command.
      for (char& c : expected) c = c == '_' ? '-' : c;
      EXPECT_EQ(id.substr(id.find('-') + 1), expected);
      // The opposite permission for the same command, deny-tts-available in that example. As both
      // directions are looked up, neither half of a pair can be missing.
      const std::string twin = (allow ? "deny-" : "allow-") + expected;
      EXPECT_TRUE(m.permissions.count(twin)) << twin;
    }
    // "core" is left out because its members, such as core:path:default, name the default sets of
    // other manifests and not permissions of its own.
    if (m.default_set && key != "core") {
      for (const std::string& member : m.default_set->members) {
        EXPECT_TRUE(member.starts_with("allow-") && m.permissions.count(member)) << member;
      }
    }
  }
}

TEST(Manifests, DefaultSetsInTheirOrder) {
  struct Row {
    const char* key;
    Names members;
  };
  const Row rows[] = {
      {"core",
       {"core:path:default", "core:event:default", "core:window:default", "core:webview:default",
        "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
        "core:tray:default"}},
      {"core:app",
       {"allow-version", "allow-name", "allow-host-version", "allow-identifier",
        "allow-bundle-type", "allow-register-listener", "allow-remove-listener",
        "allow-supports-multiple-windows"}},
      {"core:event", {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}},
      {"core:image",
       {"allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size"}},
      {"core:path",
       {"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join",
        "allow-dirname", "allow-extname", "allow-basename", "allow-is-absolute"}},
      {"core:resources", {"allow-close"}},
      {"core:webview",
       {"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
        "allow-internal-toggle-devtools"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    const host::Manifest& m = manifests().at(row.key);
    ASSERT_TRUE(m.default_set.has_value());
    // Compares vectors, so the order of the members counts as well as their names.
    EXPECT_EQ(m.default_set->members, row.members);
  }
  // The long sets: their ends and one telling member each.
  const Names& window = manifests().at("core:window").default_set->members;
  EXPECT_EQ(window.front(), "allow-get-all-windows");
  EXPECT_EQ(window[1], "allow-scale-factor");
  EXPECT_EQ(window.back(), "allow-internal-toggle-maximize");
  const Names& menu = manifests().at("core:menu").default_set->members;
  EXPECT_EQ(menu.front(), "allow-new");
  // Index 17 is the eighteenth of the 22 members; a member inserted or removed before it shifts
  // this one.
  EXPECT_EQ(menu[17], "allow-set-as-windows-menu-for-nsapp");
  EXPECT_EQ(menu.back(), "allow-set-icon");
  const Names& tray = manifests().at("core:tray").default_set->members;
  EXPECT_EQ(tray.front(), "allow-new");
  EXPECT_EQ(tray.back(), "allow-set-show-menu-on-left-click");
}

// The groups whose command names the host exports: the manifest grants those names and no
// other, and its default set names only them.
TEST(Manifests, EveryCommandOfAHostGroupExistsInTheHost) {
  struct Row {
    const char* key;
    std::vector<std::string_view> host_commands;
  };
  const Row rows[] = {
      {"core:image", {std::begin(host::kImageCommands), std::end(host::kImageCommands)}},
      {"core:menu", {std::begin(host::kMenuCommands), std::end(host::kMenuCommands)}},
      {"core:resources",
       {std::begin(host::kResourcesCommands), std::end(host::kResourcesCommands)}},
      {"core:tray", {std::begin(host::kTrayCommands), std::end(host::kTrayCommands)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    const host::Manifest& m = manifests().at(row.key);
    // Sets drop order and duplicates, so only the names themselves are compared.
    std::set<std::string> in_host(row.host_commands.begin(), row.host_commands.end());
    std::set<std::string> granted;
    for (const auto& [id, p] : m.permissions) {
      // Both lists are collected, so a command that is only denied would count as covered too; the
      // naming rule test is what demands the pair.
      for (const Names* names : {&p.allowed_commands, &p.denied_commands}) {
        for (const std::string& c : *names) {
          EXPECT_TRUE(in_host.count(c)) << id << ": " << c;
          granted.insert(c);
        }
      }
    }
    // Catches the other direction: a host command that no permission mentions. Names unknown to
    // the host have already failed in the loop above.
    EXPECT_EQ(granted, in_host);
    for (const std::string& member : m.default_set->members) {
      auto p = m.permissions.find(member);
      // Stops before `p` is dereferenced for a member that has no permission.
      ASSERT_NE(p, m.permissions.end()) << member;
      for (const std::string& c : p->second.allowed_commands) EXPECT_TRUE(in_host.count(c)) << c;
    }
  }
}

TEST(Manifests, ListedButNotGranted) {
  const auto& app = manifests().at("__app-acl__").permissions;
  // The first and last entries of the sorted permissions pin both ends of the list without
  // spelling out all 40.
  EXPECT_EQ(app.begin()->first, "allow-tts-available");
  EXPECT_EQ(app.rbegin()->first, "deny-zept-set-options");
  EXPECT_TRUE(app.count("allow-velmo-open-app-window"));
  EXPECT_TRUE(app.count("deny-velmo-signin-state"));
  for (const char* key : {"core:webview", "core:window"}) {
    const host::Manifest& m = manifests().at(key);
    const char* id =
        std::string(key) == "core:window" ? "allow-set-size" : "allow-create-webview-window";
    EXPECT_TRUE(m.permissions.count(id)) << id;
    const Names& members = m.default_set->members;
    // The permission exists but stays outside the default set, so taking the defaults alone does
    // not include it.
    EXPECT_EQ(std::find(members.begin(), members.end(), id), members.end()) << id;
  }
}

}  // namespace
