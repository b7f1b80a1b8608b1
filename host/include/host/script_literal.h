// The one way text enters page script, for the host and the shell that builds on it. Both forms
// read their input as UTF-8 and put U+FFFD where it is not, one for each maximal invalid
// subsequence (the WHATWG decoding rule).
#pragma once

#include <string>
#include <string_view>

namespace host {

// A double-quoted JSON string, ASCII only: every non-ASCII character (U+2028 and U+2029
// included) and '<', '>', '&' as \u escapes, so the text can stand anywhere in a script, even
// inside an HTML script element. For values the host sends to pages.
std::string js_string_literal(std::string_view text);

// A readable double-quoted script string literal, for the page scripts the shell writes:
// - `"` and `\` are escaped with a backslash; NUL, tab, CR and LF become \0, \t, \r and \n (NUL
//   becomes \u{0} when a decimal digit follows, since "\0" before a digit would read as an octal
//   escape);
// - any other character of general category Cc, Cf, Cs, Co, Cn, Zl, Zp or Zs (the ASCII space
//   excepted), or with Grapheme_Extend, becomes \u{hex} in lower case without leading zeros;
// - everything else, the single quote and printable non-ASCII characters included, stays.
std::string quote_script_string(std::string_view value);

}  // namespace host
