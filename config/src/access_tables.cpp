/*
 * Turns the permission manifests into a map from command key to the origins and windows that may
 * use it. The core path follows names in three steps: the core default set names groups, a group's
 * default set names permissions, and a permission lists commands. The application path skips
 * default sets and takes the permissions of its manifest directly. A name that leads nowhere
 * aborts through broken_constant, so the tables are returned complete or not at all.
 */
#include "access_tables.h"

#include <string>
#include <vector>

#include "build_settings.h"
#include "constant.h"
#include "manifests.h"

namespace config::detail {
namespace {

std::vector<host::AccessEntry> the_four_entries() {
  std::vector<host::LabelPattern> windows;
  for (const char* source : kWindowPatterns) {
    windows.push_back(expect_constant(host::compile_label_pattern(source), "window pattern"));
  }
  auto remote = [&](std::string source) {
    host::AccessEntry entry;
    entry.context.kind = host::OriginContext::Kind::Remote;
    entry.context.remote = expect_constant(host::compile_remote_pattern(source), "origin pattern");
    entry.windows = windows;
    return entry;
  };
  std::vector<host::AccessEntry> entries;
  host::AccessEntry local;
  // Its context keeps the default kind, unlike the remote entries, which set theirs.
  local.windows = windows;
  entries.push_back(std::move(local));
  entries.push_back(remote(velmo::settings::kApiBase));
  entries.push_back(remote(std::string("https://") + velmo::settings::kSiblingHost));
  entries.push_back(remote(std::string("https://*.") + velmo::settings::kPlatformDomain));
  return entries;
}

const host::Manifest& manifest(const host::PermissionManifests& manifests, const std::string& key) {
  auto it = manifests.find(key);
  if (it == manifests.end()) broken_constant("grant", "no manifest " + key);
  return it->second;
}

const std::vector<std::string>& default_members(const host::Manifest& m, const std::string& key) {
  if (!m.default_set) broken_constant("grant", "no default set in " + key);
  return m.default_set->members;
}

const host::Permission& permission(const host::Manifest& m, const std::string& id) {
  auto it = m.permissions.find(id);
  if (it == m.permissions.end()) broken_constant("grant", "no permission " + id);
  return it->second;
}

}  // namespace

host::AccessTables build_access_tables(const host::PermissionManifests& manifests) {
  host::AccessTables tables;
  // One list for every key: the keys share it.
  const host::AccessEntries entries(the_four_entries());
  auto grant = [&](std::string key) {
    // try_emplace leaves a key already present alone; as the value is the same list, a repeated
    // command changes nothing.
    tables.allowed_commands.try_emplace(std::move(key), entries);
  };

  // The core default set names "core:GROUP:default" for each group it grants.
  const std::string core(kCoreManifest);
  for (const std::string& member : default_members(manifest(manifests, core), core)) {
    // For "core:window:default" the last colon splits off "core:window" as the manifest key, the
    // group becomes "window", and its command "title" is granted as "plugin:window|title".
    const std::size_t colon = member.rfind(':');
    if (colon == std::string::npos || member.substr(colon) != ":default") {
      broken_constant("grant", "not a default set: " + member);
    }
    const std::string key = member.substr(0, colon);
    const std::string group = key.substr(key.find(':') + 1);
    const host::Manifest& m = manifest(manifests, key);
    for (const std::string& id : default_members(m, key)) {
      for (const std::string& command : permission(m, id).allowed_commands) {
        grant("plugin:" + group + "|" + command);
      }
    }
  }
  // The deny- permissions pass through here too but list no allowed commands, so they add no key.
  for (const auto& [id, perm] : manifest(manifests, std::string(kAppManifest)).permissions) {
    for (const std::string& command : perm.allowed_commands) grant(command);
  }
  tables.app_acl_defined = true;
  return tables;
}

}  // namespace config::detail
