// The shared sign-in's two places in the setup step, kept apart so that the sign-in side can grow
// without touching the setup step: where the main window starts, and following sign-outs made by
// the platform's other desktop apps. Both run on the main thread, only when shared sign-in is on.
#pragma once

#include <memory>
#include <string>

#include "host/window.h"

namespace velmo::app {

// The start address with shared sign-in on: the hand-off address of the start-up hand-off
// (main/app/handoff.h), or the panel address when it falls back to the page's own sign-in.
std::string signin_start_address(const std::string& panel_url);

// Installed after the main window exists: the focus listener and the signed-out-elsewhere watcher
// (signin/signout_watcher.h), each with its own handle of the main window and copy of the panel
// address.
void follow_signouts_elsewhere(const std::shared_ptr<host::Window>& main_window,
                               const std::string& panel_url);

}  // namespace velmo::app
