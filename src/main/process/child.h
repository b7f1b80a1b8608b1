// Child programs of the shell (speech and its probe, the updater's installers and `xdg-open`, the
// second shell process of velmo_open_app_window). Every program is executed directly, never
// through a shell: argv[0] is looked up through PATH unless it holds a "/", the way execvp does
// it but without execvp's retry through /bin/sh, so a file that the kernel refuses to execute
// fails with the system's error ("Exec format error"). Every argument reaches the program as it
// is. Standard input is always inherited; `quiet` sends standard output and standard error to
// /dev/null, otherwise they are inherited too. The child keeps no other descriptor of the shell.
//
// start_detached does not wait, yet leaves no zombie: the program is started from an intermediate
// child that ends at once (a double fork), so the program is re-parented and nothing has to watch
// it. Start failures (exec errors included) are still reported.
//
// Errors are "PROGRAM: " and the system's error text, e.g. "xdg-open: No such file or directory".
#pragma once

#include <string>
#include <vector>

#include "base/result.h"

namespace velmo::process {

// Runs the program and waits for it; answers whether it ended normally with exit status 0.
vx::Result<bool> run_and_wait(const std::vector<std::string>& argv, bool quiet);

// Starts the program and lets it run on its own.
vx::Status start_detached(const std::vector<std::string>& argv, bool quiet);

// Starts the executable file open as `fd` itself (not whatever its path names by then), with
// `argv` as its argument vector, and lets it run on its own. A script ("#!") is handed to its
// interpreter as /dev/fd/N, so the descriptor stays open in the program and /proc must be there.
vx::Status start_detached_fd(int fd, const std::vector<std::string>& argv, bool quiet);

}  // namespace velmo::process
