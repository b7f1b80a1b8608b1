// What the command line decides at start-up: a sign-in maintenance mode instead of a window, and
// the panel address. Pure functions of the arguments (position 0, the program name, included).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace velmo::app {

inline constexpr std::string_view SIGNIN_STATE_FLAG = "--velmo-signin-state";
inline constexpr std::string_view SIGNOUT_FLAG = "--velmo-signout";

enum class StartMode { Window, SigninState, Signout };

// Scans every argument, the program name included, for the two flags, compared as exact bytes.
// The state query wins when both are present.
StartMode scan_start_mode(std::span<const std::string> args);

// The panel address: the argument at position 1 exactly as typed when it is valid UTF-8, parses as
// an absolute URL with the scheme "https" and has the same serialised host as BUILTIN_PANEL_URL;
// otherwise a copy of BUILTIN_PANEL_URL. Port, user information, path, query and fragment are not
// compared, and later arguments are never looked at.
std::string choose_panel_url(std::span<const std::string> args);

}  // namespace velmo::app
