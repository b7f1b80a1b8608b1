// The program's entry: from the process's start to the host's event loop, or to a command-line
// sign-in mode and its exit. Runs on the process's main thread and never returns.
#pragma once

namespace velmo::shell {

[[noreturn]] void shell_main(int argc, char** argv);

// Sets the environment variable `name` to "1"; when the system refuses, writes a diagnostic
// naming the variable and the value and aborts.
void set_env_to_one(const char* name);

}  // namespace velmo::shell
