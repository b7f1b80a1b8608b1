// The self-update commands as the dispatcher runs them: sync, on the main thread, sharing the
// UpdateSlot that the setup step registered.
#pragma once

#include "host/app.h"
#include "host/request.h"
#include "main/update/progress.h"

namespace velmo::update {

// velmo_update_begin {filename, total?}: the download file's path.
void update_begin_command(host::Request& request, host::App& app);
// velmo_update_chunk {data}: the byte count after the append; sends velmo://update-progress.
void update_chunk_command(host::Request& request, host::App& app);
// velmo_update_install: checks and starts the installer; the path. The shell exits 0.9 s later.
void update_install_command(host::Request& request, host::App& app);

// Sends the progress event to every web view and the host's listeners; the host's failure, if any.
vx::Status emit_update_progress(host::App& app, const update::UpdateProgress& progress);

// The exit thread's body: sleeps 0.9 s, then asks the application to exit with code 0 (the host
// ends the process at once itself when its event loop has already gone).
void exit_after_installer(host::App app);

}  // namespace velmo::update
