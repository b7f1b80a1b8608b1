// JSON text that is also a safe script literal: how host values enter page script (strings alone go
// through host/script_literal.h, which this serialiser backs).
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "host/script_literal.h"

namespace host::detail {

// Compact JSON, ASCII only: every non-ASCII character (U+2028 and U+2029 included) and '<', '>',
// '&' as \u escapes, so the text can stand anywhere in a script, even inside an HTML script
// element. Invalid UTF-8 in strings becomes U+FFFD. Never throws.
std::string to_script_json(const nlohmann::json& value);
// The same for a value whose object members keep their insertion order.
std::string to_script_json(const nlohmann::ordered_json& value);

// Parses JSON text without throwing; discarded (is_discarded()) on failure, on any byte after the
// value (a NUL byte included) or when arrays and objects nest deeper than 256 levels. Takes every
// text JSON.stringify writes: an escaped surrogate that is not half of a pair reads as U+FFFD.
nlohmann::json parse_json(std::string_view text);

}  // namespace host::detail
