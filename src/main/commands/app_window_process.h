// What velmo_open_app_window needs to start a second process of the shell on an address of the
// panel's host; the start itself is process::start_detached (main/process/child.h).
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace velmo::commands {

// The argument for the new process: `url` in the URL parser's serialised form when it is an https
// address on BUILTIN_PANEL_URL's host. Errors: "velmo_open_app_window: no panel address",
// "bad address", "foreign host refused".
vx::Result<std::string> app_window_address(std::string_view url);

// The path of the running program (/proc/self/exe).
vx::Result<std::string> own_executable();

}  // namespace velmo::commands
