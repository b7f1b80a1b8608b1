// Canonicalisation of URL pattern components, as the URL parser would store each one. Used for
// the literal text of patterns and for the components of inputs given piece by piece.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace velmo::urlpattern::detail {

vx::Result<std::string> canonical_protocol(std::string_view value);
std::string canonical_userinfo(std::string_view value);
vx::Result<std::string> canonical_hostname(std::string_view value);
vx::Result<std::string> canonical_ipv6_hostname(std::string_view value);
// `protocol` decides the default port, which canonicalises to "".
vx::Result<std::string> canonical_port(std::string_view value, std::string_view protocol);
// A hierarchical path: dot segments resolved, the path code points percent-encoded.
std::string canonical_pathname(std::string_view value);
// An opaque path ("javascript:..."): only controls and non-ASCII are encoded.
std::string canonical_opaque_pathname(std::string_view value);
std::string canonical_search(std::string_view value);
std::string canonical_hash(std::string_view value);

// A hostname pattern written in brackets (with an optional escape or group in front).
bool is_ipv6_hostname_pattern(std::string_view pattern);

}  // namespace velmo::urlpattern::detail
