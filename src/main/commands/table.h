// The shell's command dispatcher: one table of the page commands it knows, by exact name.
//
// Adding a command: write its body (signature CommandBody) in the command's own file and add one
// row {name, Runs::Sync or Runs::Async, body} to the table in table.cpp. A name that is
// not in the table is left to the host, which answers "not found".
#pragma once

#include <span>
#include <string_view>

#include "host/app.h"
#include "host/request.h"

namespace velmo::commands {

enum class Runs { Sync, Async };

// A command's body. It reads its implicit inputs and then its payload keys in its own order through
// a host::args::Reader, stops at the first failure (answering the host's argument-error text), and
// answers `request` exactly once. Sync bodies run on the main thread inside the dispatcher call;
// async bodies run on a worker of the async runtime (host::runtime()) and reach windows only
// through the host.
using CommandBody = void (*)(host::Request& request, host::App& app);

struct Command {
  std::string_view name;
  Runs runs;
  CommandBody body;
};

// Every known command, in table order.
std::span<const Command> command_table();

// The command named `name` exactly (bytes, case-sensitive, nothing trimmed), or nullptr. Names are
// compared only with the known names of the same length.
const Command* find_command(std::string_view name);

// The handler registered with the host. Runs on the main thread. A known name: the request belongs
// to the command (sync: answered before this returns; async: moved, with a copy of the app handle,
// into a detached task) and the result is true. An unknown name: false, the request untouched.
bool invoke_handler(host::Request&& request, host::App& app);

}  // namespace velmo::commands
