// Child programs of the shell (speech, the updater's installers, the second shell process of
// velmo_open_app_window). Programs are started without a shell: argv[0] is looked up through PATH
// unless it holds a "/", and every argument reaches the program as it is. Standard input is always
// inherited; `quiet` sends standard output and standard error to /dev/null, otherwise they are
// inherited too.
//
// start_detached does not wait, yet leaves no zombie: GLib starts the program through an
// intermediate child that it reaps at once (a double fork), so the program is re-parented to
// init and nothing has to watch it. Start failures (exec errors included) are still reported.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"

namespace velmo::process {

// Runs the program and waits for it; answers whether it ended normally with exit status 0.
// Errors: the start failure's display text.
vx::Result<bool> run_and_wait(const std::vector<std::string>& argv, bool quiet);

// Starts the program and lets it run on its own. Errors: the start failure's display text.
vx::Status start_detached(const std::vector<std::string>& argv, bool quiet);

}  // namespace velmo::process
