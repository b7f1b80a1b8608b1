// Following sign-outs made elsewhere: when the sign-out marker in the shared sign-in directory
// moves past the last value this process took note of (LAST_SEEN_SIGNED_OUT_AT), the main
// window's browsing data is cleared and the panel address loaded again, so that the page comes
// back signed out. Tested every 1.5 s by a detached thread and whenever the main window gains the
// focus; both exist only when shared sign-in is on at start-up.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "host/window.h"

namespace velmo::shell {

inline constexpr std::chrono::milliseconds WATCH_INTERVAL{1500};

// One test. Any thread: from another thread the web-view operations are requests that the host
// runs on the main thread. True to keep watching; false when the web view is gone (or a
// navigation after a newer marker failed). The comparison and the exchange of the stamp are two
// separate atomic steps, so overlapping tests may both act on one new marker.
bool check_signed_out_elsewhere(host::Window& window, const std::string& panel_url);

// The watcher thread's body: sleep WATCH_INTERVAL, test, until a test returns false.
void run_signout_watcher(std::shared_ptr<host::Window> window, std::string panel_url);

// The focus listener (main thread): a test when the main window gains the focus, its result
// ignored; every other event does nothing.
void on_main_window_event(const host::WindowEvent& event, host::Window& window,
                          const std::string& panel_url);

// Registers the focus listener (a failure is ignored) and starts the detached watcher thread
// (the process ends when it cannot be started), each with its own window handle and copy of
// `panel_url`. Called by the setup step on the main thread after the main window exists.
void follow_signouts(const std::shared_ptr<host::Window>& main_window,
                     const std::string& panel_url);

}  // namespace velmo::shell
