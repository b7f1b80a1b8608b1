// The file work of the updater: naming and truncating the download, appending chunks, and
// checking a finished download before it is started. Main thread (sync commands); the slot's lock
// is held only as long as each step needs it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "update_progress.h"
#include "update_signature.h"
#include "update_slot.h"

namespace velmo::update {

// Sanitises `filename`, creates `dir` (mode 0777 with every missing parent) and an empty file
// (mode 0666, truncated when present) in it, and makes it the slot's download with the announced
// `total` and no bytes received. Answers the file's path. `dir` must be a directory of this user
// that others cannot write to ("download directory is not private to this user"), here and again
// when the download is checked.
vx::Result<std::filesystem::path> begin_download(UpdateSlot& slot, std::string_view filename,
                                                 std::uint64_t total,
                                                 const std::filesystem::path& dir);

// Decodes `data` and appends it to the slot's download. Answers the progress after the append.
// Errors: "bad base64", "no download in progress", or the file's open or write failure.
vx::Result<UpdateProgress> append_chunk(UpdateSlot& slot, std::string_view data);

// Checks the slot's finished download: its size against the bytes received and the announced
// size, then its signature against `public_key` (the base64 key setting); on success cuts the
// signature trailer off and answers the installer's path. Nothing is changed on a failure.
// Errors: "no download in progress", "incomplete download", "size mismatch",
// "update key not configured", "update key invalid", "update signature missing",
// "update signature invalid", or a file failure.
struct CheckedInstaller {
  std::filesystem::path path;
  std::array<std::uint8_t, kTrailerSize> trailer;  // what was cut off, for restore_trailer()
};
vx::Result<CheckedInstaller> check_download(UpdateSlot& slot, std::string_view public_key);

// Puts a cut trailer back after a start that failed, so that the download is as it was and a
// later install checks it again. Best effort: a failure leaves the installer unsigned, which a
// later install then refuses.
void restore_trailer(const CheckedInstaller& installer);

}  // namespace velmo::update
