// The switch of the whole shared sign-in for one run of the shell (VELMO_SHARED_SIGNIN).
#pragma once

namespace velmo::signin {

// Reads the environment afresh: off only when VELMO_SHARED_SIGNIN, trimmed of white space, is
// exactly "0". Unset, empty, "00", "false", "off" or a value that is not UTF-8 leave it on.
bool shared_signin_enabled();

}  // namespace velmo::signin
