// The five sign-in commands of the panel page, as the dispatcher runs them. velmo_signin_state is
// sync (main thread); the four others are async and hand their lock, store and API work to the
// runtime's blocking pool as one job, so neither the main thread nor a runtime worker waits on it;
// velmo_signin_forget_here's web-view steps after the job go through the web view's continuation
// forms, which hold no worker either.
//
// Answers: true / false, or an error word: "no" (not the application's own page; every command
// but velmo_signin_forget checks it), "worker" (the job ended without a result), and the sign-in
// words "busy", "refused", "no-vault", "bad-token", "bad-ticket", "unavailable", "bad-reply".
// With shared sign-in switched off every command answers false (state: {"signed_in":false}).
#pragma once

#include "host/app.h"
#include "host/request.h"

namespace velmo::shell {

// velmo_signin_state: {"signed_in": bool}, true exactly when a valid record is stored; a store
// that cannot be read reads as false. No lock, no request, no log line.
void signin_state_command(host::Request& request, host::App& app);

// velmo_signin_mint {access}: stores a session of this app, made from the page's access token.
void signin_mint_command(host::Request& request, host::App& app);

// velmo_signin_share {ticket}: stores a session of this app, made from the page's ticket.
void signin_share_command(host::Request& request, host::App& app);

// velmo_signin_forget: signs out everywhere, for any page; true when a record was removed.
void signin_forget_command(host::Request& request, host::App& app);

// velmo_signin_forget_here: signs out everywhere, takes its own sign-out marker as seen, clears
// the calling web view's browsing data and sends it to the built-in panel address.
void signin_forget_here_command(host::Request& request, host::App& app);

}  // namespace velmo::shell
