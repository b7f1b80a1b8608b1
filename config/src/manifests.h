// The permission manifests: the application's own commands and the host's core command groups, each
// command with an allow- and a deny- permission, and the default sets the access tables grant.
#pragma once

#include <string>
#include <string_view>

#include "host/context.h"

namespace config::detail {

inline constexpr std::string_view kAppManifest = "__app-acl__";
inline constexpr std::string_view kCoreManifest = "core";

// "allow-" or "deny-" followed by the command name with every "_" turned into "-".
std::string permission_id(std::string_view prefix, std::string_view command);

host::PermissionManifests build_permission_manifests();

}  // namespace config::detail
