// The browser hand-off address: a page of the sign-in API that turns a minted ticket into a web
// session of the web view and then leads on to a path of the same origin. Pure functions.
#pragma once

#include <string>
#include <string_view>

namespace velmo::signin {

// Every byte but A-Z a-z 0-9 - . _ ~ becomes "%XX" (upper-case hex), byte by byte.
std::string percent_encode(std::string_view text);

// The path, query and fragment of a URL or path, always starting with exactly one "/":
// "https://H/app/x?y=1" -> "/app/x?y=1", "https://H" -> "/", "//evil/x" -> "/evil/x". A path that
// the URL parser, resolving it against API_BASE, takes off API_BASE's origin gives "/".
std::string safe_next_path(std::string_view text);

// API_BASE + "/api/sso/session?ticket=" + percent_encode(ticket) + "&next=" + percent_encode(next).
// Both arguments are passed unencoded.
std::string session_url(std::string_view ticket, std::string_view next);

}  // namespace velmo::signin
