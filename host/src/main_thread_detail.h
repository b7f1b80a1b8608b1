// The host's control of main-thread dispatch (not a public header).
#pragma once

namespace host::detail {

void set_main_thread();  // the thread that builds the host
void set_loop_ended();   // after the loop has returned; queued work is refused from then on
bool loop_ended();

}  // namespace host::detail
