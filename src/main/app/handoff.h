// The start-up hand-off: a shared sign-in session that another of the platform's desktop apps (or
// an earlier run) stored becomes the main window's web session, through a one-time ticket and the
// platform's browser hand-off address.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace velmo::app {

// Why the hand-off fell back to the panel address (the page then runs its own sign-in).
enum class HandoffFailure {
  NoRecord,  // no valid shared record is stored
  Refused,   // the API refused the refresh or the ticket; the stored record has been deleted
  Offline,   // the refresh or the ticket call failed in any other way
  Busy,      // the device lock was not obtained
  NoVault,   // the store cannot be read, or the rotated record cannot be made or stored
};

// "no-record", "refused", "offline", "busy", "no-vault".
std::string_view handoff_failure_word(HandoffFailure failure);

// Runs on the main thread inside the setup step, at most once per process, with shared sign-in
// on. Notes the sign-out marker on disk as seen, then under the device lock refreshes the stored
// session, stores the rotated refresh token, mints a ticket and returns the hand-off address whose
// next path is that of `panel_url`. Blocks for the lock wait (3 s at most) and the two API calls.
// Writes one sign-in log line, after the lock has been released.
vx::Result<std::string, HandoffFailure> start_handoff(const std::string& panel_url);

}  // namespace velmo::app
