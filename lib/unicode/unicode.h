// Unicode helpers over ICU: UTF-8 validation and scalar iteration, White_Space trimming,
// full lower-casing (root locale), general category and Grapheme_Extend.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::unicode {

bool is_valid_utf8(std::string_view bytes);

// Decodes valid UTF-8 into scalar values; nullopt when the bytes are not valid UTF-8.
std::optional<std::vector<char32_t>> decode_utf8(std::string_view bytes);
// Decodes any bytes, each ill-formed sequence becoming U+FFFD (as the WHATWG UTF-8 decoder does).
std::u32string decode_utf8_replacing(std::string_view bytes);
// Encodes one scalar value (surrogates and values past U+10FFFF are not scalars: appends nothing).
void append_utf8(std::string& out, char32_t cp);

// Removes leading and trailing characters with the White_Space property. Input must be valid UTF-8.
std::string_view trim_white_space(std::string_view utf8);
bool is_white_space(char32_t cp);

// Full Unicode lower-casing with the root locale (a character may become several).
// Ill-formed bytes come out as U+FFFD.
std::string to_lower(std::string_view utf8);

// General category as its two-letter short name ("Cc", "Lu", "Zs", ...), "Cn" for unassigned.
std::string_view general_category(char32_t cp);
bool is_grapheme_extend(char32_t cp);

}  // namespace velmo::unicode
