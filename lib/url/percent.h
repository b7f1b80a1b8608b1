// Percent-encoding with the URL standard's encode sets, and percent-decoding.
#pragma once

#include <string>
#include <string_view>

namespace velmo::url {

enum class EncodeSet { kC0Control, kFragment, kQuery, kSpecialQuery, kPath, kUserinfo };

// Appends `cp` to `out`: as its UTF-8 bytes, each written "%XX" when the code point is in `set`.
void percent_encode_into(std::string& out, char32_t cp, EncodeSet set);
// Encodes every scalar of `utf8` (ill-formed bytes count as U+FFFD).
std::string percent_encode(std::string_view utf8, EncodeSet set);
// Turns each "%XX" with two hex digits into its byte; everything else stays.
std::string percent_decode(std::string_view text);

}  // namespace velmo::url
