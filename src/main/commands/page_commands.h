// The small commands of the shell's own page: gate, ready, and a second app window.
#pragma once

#include "host/app.h"
#include "host/request.h"

namespace velmo::commands {

// velmo_gate_open and velmo_gate_show (one function): shows the calling window when it holds the
// application's own page; else "gate: not the application's own page".
void gate_command(host::Request& request, host::App& app);

// velmo_app_ready: null for the own page, else "ready: not the application's own page".
void app_ready_command(host::Request& request, host::App& app);

// velmo_open_app_window {url}: starts this program again with the normalised https address of the
// panel's host as its one argument; not waited for.
void open_app_window_command(host::Request& request, host::App& app);

}  // namespace velmo::commands
