// Anchored glob patterns over Unicode code points: literals, `*` (any run, "/" included),
// `?` (one character) and character sets `[...]`, negated by a leading `!`. A set holds single
// characters and ranges `a-z`; a `]` right after the opening is a member. There is no escape
// character: a backslash is a literal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace velmo::glob {

class Pattern {
 public:
  // Compiles `source` (UTF-8). Fails on invalid UTF-8 or an unterminated set.
  static vx::Result<Pattern> compile(std::string_view source);

  // True when the pattern consumes the whole of `text` (UTF-8); case-sensitive.
  bool matches(std::string_view text) const;
  const std::string& source() const { return source_; }

  struct Token;  // defined in glob.cpp's terms; kept opaque here
 private:
  std::string source_;
  std::vector<std::u32string> tokens_;  // compiled form, see glob.cpp
};

}  // namespace velmo::glob
