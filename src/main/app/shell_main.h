// The program's entry: from the process's start to the host's event loop, or to a command-line
// sign-in mode and its exit. Runs on the process's main thread and never returns.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "host/app.h"
#include "main/app/shell_start.h"

namespace velmo::app {

[[noreturn]] void shell_main(int argc, char** argv);

using ShellSetup = std::function<vx::Status(ShellStart start, host::App& app)>;

// The windowed start-up after the flag scan: WebKit defaults, panel address, title, host builder,
// context thread, host, event loop. shell_main passes setup_app; a test program may wrap it.
[[noreturn]] void run_windowed(const std::vector<std::string>& args, ShellSetup setup);

// Sets the environment variable `name` to "1"; when the system refuses, writes a diagnostic
// naming the variable and the value and aborts.
void set_env_to_one(const char* name);

}  // namespace velmo::app
