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

// Starts the installer `file`, open read-only as `fd` (the descriptor that was verified), with
// standard output and error on /dev/null. An installer that runs itself is started from `fd`, so
// whatever `file` names by then is not what runs; an AppImage is made 0755 through `fd` first (a
// failure there is ignored; the start then reports it). `xdg-open` gets the path: it is another
// program and opens the file itself. Error: "Failed to start installer: " and the start
// failure's text.
vx::Status start_installer(const std::filesystem::path& file, int fd);

}  // namespace velmo::update
