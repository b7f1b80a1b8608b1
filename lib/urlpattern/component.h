// One compiled URL pattern component: its literal pieces around `*` wildcards.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace velmo::urlpattern::detail {

using Encoder = std::function<vx::Result<std::string>(std::string_view)>;

struct CompiledComponent {
  std::string pattern_string;         // regenerated from the parts, with syntax escaped
  std::vector<std::string> literals;  // n wildcards give n + 1 pieces
};

// Parses one component pattern strictly; literal runs pass through `encode`. `prefix` is the
// segment separator that may lead a wildcard ("/" for paths, 0 elsewhere).
vx::Result<CompiledComponent> compile_component(std::string_view pattern, const Encoder& encode,
                                                char32_t prefix);

// Anchored match of `value` against the pieces, each wildcard taking any run.
bool match_literals(const std::vector<std::string>& literals, std::string_view value);

// Escapes the characters that are pattern syntax: + * ? : { } ( ) and backslash.
std::string escape_pattern_string(std::string_view text);

}  // namespace velmo::urlpattern::detail
