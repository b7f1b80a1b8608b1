// An opt-in timing trace of the start-up, for finding where its time goes. With
// VELMO_STARTUP_TRACE=1 in the environment every mark writes one line to standard error:
//
//   [velmo-startup] +12.3 ms context built (wall 1798689540.250626)
//
// the time since the first mark (the windowed start's entry) and the wall-clock time, so that a
// benchmark can set the marks against the moment it started the process. A line names a phase
// and nothing else: no address (a hand-off address carries a ticket), no page content. Off, a
// mark costs one test of a cached flag and the window marks install nothing. Main thread only.
#pragma once

#include <memory>

namespace host {
class Window;
}

namespace velmo::app {

bool startup_trace_on();

// Writes the line of `phase` (a fixed text) when the trace is on.
void startup_mark(const char* phase);

// When the trace is on: marks the web engine's first web-process launch. Call before the main
// window exists, since its creation starts the first load.
void trace_web_process_launch();

// When the trace is on: marks the main window's first mapping and its web view's first load
// started, committed and finished.
void trace_main_window(const std::shared_ptr<host::Window>& window);

}  // namespace velmo::app
