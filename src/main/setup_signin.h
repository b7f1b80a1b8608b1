// The shared sign-in's two places in the setup step, kept apart so that the sign-in side can grow
// without touching the setup step: where the main window starts, and following sign-outs made by
// the platform's other desktop apps. Both run on the main thread, only when shared sign-in is on.
#pragma once

#include <memory>
#include <string>

#include "host/window.h"

namespace velmo::shell {

// The start address with shared sign-in on. The start-up hand-off of a stored session belongs
// here; this build has none, so the main window opens on the panel address and the page runs its
// own sign-in.
std::string signin_start_address(const std::string& panel_url);

// Installed after the main window exists: the focus listener and the signed-out-elsewhere watcher
// belong here, each with its own handle of the main window and copy of the panel address. This
// build follows no sign-outs made elsewhere.
void follow_signouts_elsewhere(const std::shared_ptr<host::Window>& main_window,
                               const std::string& panel_url);

}  // namespace velmo::shell
