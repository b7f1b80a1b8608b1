// The blocking work of the sign-in commands. Each job builds its own sign-in context (with the
// directory that the command resolved before starting it), takes turns with the platform's other
// desktop apps through the device lock, and writes exactly one log line after releasing it.
// They run on the async runtime's blocking pool, never on the main thread or a runtime worker.
#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"
#include "shared-signin/context.h"

namespace velmo::shell {

// Mints a ticket with the page's access token (sent as given), exchanges it for a client session
// of this app and stores that session as the shared record. A failure changes no stored record.
// Errors: "bad-token" (blank token; no lock taken), busy, refused, "unavailable", "bad-reply",
// no-vault (the session breaks the record rules, or storing failed).
vx::Result<bool, signin::SigninError> mint_shared_record(const std::filesystem::path& directory,
                                                         const std::string& access);

// The same for a ticket that the page already holds: "bad-ticket" for a blank one, and no mint.
vx::Result<bool, signin::SigninError> adopt_shared_record(const std::filesystem::path& directory,
                                                          const std::string& ticket);

// Signs out everywhere: whether a record existed, or busy / no-vault.
vx::Result<bool, signin::SigninError> forget_shared_record(const std::filesystem::path& directory);

}  // namespace velmo::shell
