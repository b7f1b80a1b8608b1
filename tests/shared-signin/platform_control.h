// The local test platform's control API ($VELMO_PLATFORM_CONTROL), for canned replies and the
// request log.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace velmo::signin::testing {

// POST /__control/<name> with a JSON body; the parsed answer.
nlohmann::json control_post(const std::string& name, const nlohmann::json& body);
// A canned reply for every request to `path` (newest first) and a clean log.
void reset_platform();
void canned(const std::string& path, const nlohmann::json& reply);
// Requests the platform saw after `since` (no waiting).
nlohmann::json requests_since(long since);
// The next `since` to use: the current end of the log.
long log_end();

}  // namespace velmo::signin::testing
