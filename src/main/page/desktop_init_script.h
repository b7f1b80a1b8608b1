// The page script of every window the shell creates (kept as JavaScript in src/main/page/js and
// compiled in): the desktop bridge for the speech protocol, a line feed, and the scope guard. Each
// window's injected text assigns its globals first (see script.h) and then carries this unchanged.
#pragma once

#include <string_view>

namespace velmo::page {

extern const std::string_view BRIDGE_SCRIPT;
extern const std::string_view SCOPE_GUARD_SCRIPT;
// BRIDGE_SCRIPT + "\n" + SCOPE_GUARD_SCRIPT.
extern const std::string_view DESKTOP_INIT_SCRIPT;

}  // namespace velmo::page
