// The URL standard's host parser: domains (through UTS #46), IPv4 in all its forms, IPv6 and
// opaque hosts. The result is the host's serialisation.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace velmo::url {

// `is_opaque` is true for hosts of non-special schemes. `input` is UTF-8.
vx::Result<std::string> parse_host(std::string_view input, bool is_opaque);

// NUL, tab, newlines, space and # / : < > ? @ [ \ ] ^ |: never part of a host.
bool is_forbidden_host_code_point(char32_t c);

// Domain to ASCII with the URL standard's (non-strict) UTS #46 options.
vx::Result<std::string> domain_to_ascii(std::string_view domain);

}  // namespace velmo::url
