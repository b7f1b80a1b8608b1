// The setup step: runs once on the main thread when the host's event loop is ready, before any
// window exists, and opens the main window.
#pragma once

#include "base/result.h"
#include "host/app.h"
#include "main/app/shell_start.h"

namespace velmo::app {

// Registers the empty update slot, settles the start address (shared sign-in), opens the main
// window `main` with its page script, turns on WebRTC and media streams and installs the
// permission policy in its web view, and with shared sign-in on follows sign-outs elsewhere.
// Fails only when the main window cannot be created (the host then reports the failure).
vx::Status setup_app(ShellStart start, host::App& app);

}  // namespace velmo::app
