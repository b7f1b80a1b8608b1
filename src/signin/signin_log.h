// The shared sign-in's diagnostics: single lines on standard error that begin "[velmo-signin] ".
// Callers pass fixed texts and error words only, never a token, a ticket or a record.
#pragma once

#include <string_view>

namespace velmo::shell {

// Writes "[velmo-signin] " + message + "\n" to standard error as one write. Any thread.
void signin_log(std::string_view message);

}  // namespace velmo::shell
