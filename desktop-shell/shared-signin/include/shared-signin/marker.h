// The sign-out marker "signed-out-at" in the sign-in directory: the time of the last sign-out
// everywhere in milliseconds. It only grows, so running apps can notice a sign-out made elsewhere.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace velmo::signin {

// 0 when the marker is missing, unreadable, not a regular file, not UTF-8 or not a signed 64-bit
// decimal (after trimming white space; one optional "+" or "-"), and when the directory is refused
// (open_signin_dir). Never follows a link and never blocks.
std::int64_t read_signed_out_at(const std::filesystem::path& directory);

// Writes max(now_ms(), previous + 1) (wrapping addition) and a line feed in place, into a regular
// file only (never through a link) and only in a directory that open_signin_dir accepts. Called
// only under the device lock; failures are ignored.
void write_signed_out_at(const std::filesystem::path& directory);

// The number a marker text holds, if any.
std::optional<std::int64_t> parse_marker(std::string_view bytes);

}  // namespace velmo::signin
