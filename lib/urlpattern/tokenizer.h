// The URL pattern tokenizer, for the subset of literal text and `*`. Named groups, regexp
// groups and `{...}` groups are refused here; "?" and "+" come out as modifier tokens so that
// the constructor-string parser can tell a search prefix from a modifier.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace velmo::urlpattern::detail {

enum class TokenType { kChar, kEscapedChar, kAsterisk, kOtherModifier, kInvalidChar, kEnd };

struct Token {
  TokenType type;
  std::size_t index;  // code-point offset of the token's first code point in the input
  char32_t value;     // the code point (the escaped one for kEscapedChar); 0 for kEnd
};

// Lenient: a lone ":" or a trailing "\" becomes kInvalidChar. Strict: they are errors.
enum class Policy { kLenient, kStrict };

vx::Result<std::vector<Token>> tokenize(std::u32string_view input, Policy policy);

}  // namespace velmo::urlpattern::detail
