// The two command-line sign-in modes: `--velmo-signin-state` and `--velmo-signout`. They run on
// the main thread before anything else of the shell exists (no window, no application context,
// no WebKit) and do not consult VELMO_SHARED_SIGNIN.
//
// The entry picks one of them with app::scan_start_mode (main/app/start_args.h) and then ends the
// process with the status it returns.
#pragma once

namespace velmo::app {

// Prints "shared sign-in: signed in" or "shared sign-in: signed out" to standard output and
// returns 0. Loads the record without the device lock and without contacting the platform; a store
// that cannot be read reads as signed out.
int run_state_mode();

// Signs out everywhere. Prints "shared sign-in: signed out (record removed)" or "... (no record)"
// to standard output and returns 0, or "shared sign-in: sign-out failed (<word>)" to standard
// error and returns 2.
int run_signout_mode();

}  // namespace velmo::app
