// Per-launch secrets of the bridge (not a public header).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host::detail {

// `bytes` bytes from getrandom, as lower-case hex. Ends the process when the system has no random
// source: the bridge cannot run without an unguessable key.
std::string random_hex(std::size_t bytes);

// Compares in time that depends only on the lengths, not on where the texts differ.
bool constant_time_equal(std::string_view a, std::string_view b);

}  // namespace host::detail
