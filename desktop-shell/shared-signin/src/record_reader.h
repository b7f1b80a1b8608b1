// The strict reader of the record's text form (object or array form), before the record's rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::signin::detail {

struct RawRecord {
  std::uint8_t v = 0;
  std::string user_id;
  std::string refresh_token;
  std::int64_t updated_at = 0;
};

// Nesting deeper than this anywhere in the text makes it invalid.
inline constexpr int kMaxRecordDepth = 128;

// The values of a text that has the record's shape, or nullopt (with the reason in *why when
// given; it names what was expected and at which byte, never bytes of the text). Time and memory
// grow linearly with the text.
std::optional<RawRecord> read_record_text(std::string_view text, std::string* why = nullptr);

}  // namespace velmo::signin::detail
