// The file work of the updater: naming and creating the download, appending chunks, and
// checking a finished download before it is started. Main thread (sync commands); the slot's lock
// is held only as long as each step needs it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "base/fd.h"
#include "base/result.h"
#include "main/update/folder.h"
#include "main/update/progress.h"
#include "main/update/signature.h"
#include "main/update/slot.h"

namespace velmo::update {

// Sanitises `filename`, opens `dir` as the download folder (folder.h: made 0700, or a fresh
// private folder beside it when `dir` is not this user's) and creates the download file afresh in
// it (mode 0600; whatever had the name before is removed, never followed), and makes it the slot's
// download with the announced `total` and no bytes received. Answers the file's path.
vx::Result<std::filesystem::path> begin_download(UpdateSlot& slot, std::string_view filename,
                                                 std::uint64_t total,
                                                 const std::filesystem::path& dir);

// Decodes `data` and appends it to the slot's download. Answers the progress after the append.
// Errors: "bad base64", "no download in progress", or the file's open or write failure.
vx::Result<UpdateProgress> append_chunk(UpdateSlot& slot, std::string_view data);

// Checks the slot's finished download: the folder is still private, the file is the one begun (a
// regular file with a single link), its size read through its descriptor against the bytes
// received and the announced size, then its signature against `public_key` (the base64 key
// setting); on success cuts the signature trailer off. The check reads through a read-only
// descriptor while no writable one is open, and that descriptor is what starts: the bytes that
// run are the bytes that were verified. Nothing is changed on a failure.
// Errors: "no download in progress", "download directory is not private to this user",
// "incomplete download" (also when the file or its folder is gone, or the file is not the one
// begun), "size mismatch", "update key not configured", "update key invalid", "update signature
// missing", "update signature invalid", or a file failure.
struct CheckedInstaller {
  std::filesystem::path path;
  vx::Fd file;  // read-only; the verified installer, without its trailer
  std::array<std::uint8_t, kTrailerSize> trailer;  // what was cut off, for restore_download()
  std::shared_ptr<const DownloadFolder> folder;
  FileId id;
};
vx::Result<CheckedInstaller> check_download(UpdateSlot& slot, std::string_view public_key);

// Puts a checked download back as it was after a start that failed (the trailer appended again,
// mode 0600), so that a later install checks it again. Best effort: a failure leaves the
// installer unsigned, which a later install then refuses.
void restore_download(const CheckedInstaller& installer);

}  // namespace velmo::update
