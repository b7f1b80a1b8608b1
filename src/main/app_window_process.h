// Starting a second process of the shell on an address of the panel's host
// (velmo_open_app_window).
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace velmo::shell {

// The argument for the new process: `url` in the URL parser's serialised form when it is an https
// address on BUILTIN_PANEL_URL's host. Errors: "velmo_open_app_window: no panel address",
// "bad address", "foreign host refused".
vx::Result<std::string> app_window_address(std::string_view url);

// The path of the running program (/proc/self/exe).
vx::Result<std::string> own_executable();

// Starts `program` with exactly one argument, without a shell, inheriting the environment and
// standard input, output and error (other descriptors are closed). It is not waited for: the spawn
// goes through an intermediate child that exits at once, so the new process is re-parented to the
// init process (or the nearest subreaper), which reaps it, and no zombie stays behind here.
vx::Status start_detached(const std::string& program, const std::string& argument);

}  // namespace velmo::shell
