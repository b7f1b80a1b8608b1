// The command access tables: which command keys pages may call, from which origins, in which
// windows.
#pragma once

#include "host/context.h"

namespace config::detail {

// The window labels whose pages may call commands, in match order.
inline constexpr const char* kWindowPatterns[] = {"main", "velmo-battle-*", "private-*"};

// Grants what the manifests' grants name: every command of the core default set's groups as
// "plugin:GROUP|CMD", and every allow- permission of the application's own commands by its bare
// name. Each key gets the same four entries: the host's local pages, then https pages of the
// application host, of the sibling host and of any host under the platform's domain. A grant that
// names no permission, or a pattern that does not compile, aborts (they are constants).
host::AccessTables build_access_tables(const host::PermissionManifests& manifests);

}  // namespace config::detail
