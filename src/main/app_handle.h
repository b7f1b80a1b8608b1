// The application handle that commands use to reach the host (windows, events, state, exit).
//
// The host hands the handle to the setup step only; the command handler is a plain function that
// captures nothing. The setup step therefore keeps a copy here before it creates the first window,
// so every command (which can only come from a window) finds it. Set once on the main thread, read
// from any thread afterwards, kept until the process ends.
#pragma once

#include "host/app.h"

namespace velmo::shell {

// Keeps a copy of `app`; later calls are ignored.
void keep_app_handle(const host::App& app);

// The kept handle, or nullptr before the setup step has run.
host::App* app_handle();

}  // namespace velmo::shell
