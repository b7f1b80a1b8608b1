// The application context of the Velmo Pelarinth shell: its identity, icons, placeholder page,
// the host's page-side library, the permission manifests and the command access tables.
#pragma once

#include "host/context.h"

namespace config {

// Builds the context. Every value is a constant of the build: nothing is read from files, the
// environment or the command line. A constant that does not parse (the version, an access pattern)
// aborts the process. The entry calls this once, on its context-building thread (8 MiB stack).
host::Context build_app_context();

}  // namespace config
