// Sign-out everywhere: under the device lock, tell the platform, remove the shared record and
// write a new sign-out marker, which the platform's other running apps follow. Blocking.
#pragma once

#include "base/result.h"
#include "shared-signin/context.h"

namespace velmo::signin {

// True when a valid record existed, false when none did (an invalid stored text is removed too).
// Errors: Busy (lock not taken; nothing happened) and NoVault (the store could not be read or the
// record deleted; no marker written). The logout request's outcome never matters. The lock is
// released before returning on every path. Does not consult shared_signin_enabled().
vx::Result<bool, SigninError> sign_out_shared(SharedSignin& context);

}  // namespace velmo::signin
