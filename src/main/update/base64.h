// The updater's own base64 decoder for the chunks a page sends: the standard alphabet, blanks
// skipped anywhere, the first "=" ends the text, no length or padding check.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace velmo::update {

// Decodes `text`; nullopt when it holds a byte outside the alphabet (before the first "=").
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

}  // namespace velmo::update
