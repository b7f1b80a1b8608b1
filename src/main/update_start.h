// Starting a checked installer by its kind. The started program is not waited for.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace velmo::update {

// The argv that starts `file`: itself with "/S" "/UPDATE" "/R" (".exe", ".msi"), itself alone
// (".appimage"), or `xdg-open` with its path (anything else).
std::vector<std::string> installer_argv(const std::filesystem::path& file);

// Starts `file` (an AppImage is made 0755 first; a failure there is ignored) with standard output
// and error on /dev/null. Error: "Failed to start installer: " and the start failure's text.
vx::Status start_installer(const std::filesystem::path& file);

}  // namespace velmo::update
