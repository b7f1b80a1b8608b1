// The window commands as the dispatcher runs them: async, on a worker of the runtime; every window
// operation is a request to the host, which carries it out on the main thread.
#pragma once

#include "host/app.h"
#include "host/request.h"

namespace velmo::window {

// velmo_window_ctl {op, width?, height?} on the calling window: null, "velmo_window_ctl: unknown
// op", or the display text of the failing operation.
void window_ctl_command(host::Request& request, host::App& app);

// velmo_open_window {url, width?, height?, label?, title?}: brings the window of that label to the
// front, or opens a new one on an https address of the panel's host. Null or an error text.
void open_window_command(host::Request& request, host::App& app);

}  // namespace velmo::window
