// The main window's boot language: a two-byte language code from the locale variables, or "".
#pragma once

#include <string>

#include "main/app/env.h"

namespace velmo::app {

// For LC_ALL, LC_MESSAGES and LANG in this order: skip a variable that is unset or not UTF-8; cut
// its value before the first "_", ".", "-" or "@" (nothing is trimmed); lower-case the piece by the
// full Unicode rules; a result of exactly 2 bytes is the boot language. LANGUAGE is not consulted.
std::string boot_language(const EnvLookup& env = process_env);

}  // namespace velmo::app
