// Semantic version text ("1.2.3", "1.2.3-rc.1+build.5") into host::SemVer.
#pragma once

#include <string_view>

#include "base/result.h"
#include "host/context.h"

namespace config::detail {

vx::Result<host::SemVer> parse_semver(std::string_view text);

}  // namespace config::detail
