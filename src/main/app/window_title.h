// The main window's title, chosen from the locale: Persian for a user whose messages are Persian,
// English for everybody else.
#pragma once

#include <string>
#include <string_view>

#include "main/app/env.h"

namespace velmo::app {

inline constexpr std::string_view TITLE_ENGLISH = "Pelarinth";
inline constexpr std::string_view TITLE_PERSIAN = "پلارینث";

// The locale is the first of LC_ALL, LC_MESSAGES, LANG that is not blank after trimming (trimmed).
// No locale, "C", "POSIX" or "C.*": English. Otherwise the tag is the first non-blank item of
// LANGUAGE (split at ":", items trimmed), else the locale; a Persian tag gives the Persian title.
// Variables that are unset or not UTF-8 count as absent. Never fails.
std::string window_title(const EnvLookup& env = process_env);

}  // namespace velmo::app
