// The one way text from outside (the command line, the environment) becomes a script string in the
// page scripts the shell injects.
#pragma once

#include <string>
#include <string_view>

namespace velmo::page {

// `value` as a double-quoted script string literal:
// - `"` and `\` are escaped with a backslash; NUL, tab, CR and LF become \0, \t, \r and \n (NUL
//   becomes \u{0} when a decimal digit follows, since "\0" before a digit would read as an octal
//   escape);
// - any other character of general category Cc, Cf, Cs, Co, Cn, Zl, Zp or Zs (the ASCII space
//   excepted), or with Grapheme_Extend, becomes \u{hex} in lower case without leading zeros;
// - everything else, the single quote and printable non-ASCII characters included, stays.
// Bytes that are not valid UTF-8 are replaced by U+FFFD first.
std::string quote_script_string(std::string_view value);

}  // namespace velmo::page
