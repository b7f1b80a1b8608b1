// The download folder and the files in it. The folder lies in the shared temporary directory under
// a fixed name, so another user may have made it first, or a link may have been planted in it. It
// is therefore opened once by descriptor, checked (this user's, 0700) and held open; every later
// step works inside that folder through the descriptor and opens the download without following
// links, so a rename or a planted link elsewhere in the temporary directory changes nothing.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/fd.h"
#include "base/result.h"

namespace velmo::update {

struct DownloadFolder {
  vx::Fd fd;                   // O_DIRECTORY, close-on-exec
  std::filesystem::path path;  // where it was when it was opened
};

// Opens `dir` as the download folder, creating it (mode 0700) and any missing parent when needed,
// and makes a folder of this user mode 0700 whatever its mode was and whatever the umask is.
// `dir` that is not a directory of this user (another user's, a symbolic link, a file) is left
// alone: a fresh private folder beside it (`dir` with "-" and six random characters) is used
// instead, and a line on standard error says why. Errors: the system's text.
vx::Result<std::shared_ptr<const DownloadFolder>> open_download_folder(
    const std::filesystem::path& dir);

// The folder is still this user's and nobody else may write to it. Error: "download directory is
// not private to this user".
vx::Status check_private(const DownloadFolder& folder);

// Which file a download is: fixed when the file is created.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileId&) const = default;
};

// Creates the download file `name` afresh: whatever had that name is removed first (a planted link
// is removed, its target never touched), then a new empty file of mode 0600 is created exclusively.
// Errors: the system's text.
vx::Result<FileId> create_download_file(const DownloadFolder& folder, const std::string& name);

// Opens the download file `name` with `flags` (an access mode, perhaps O_APPEND) without following
// links, and checks that it is still the regular file with a single link created as `id`; `st`
// receives its status. Errors: the open's system text, or "download file was replaced".
vx::Result<vx::Fd> open_download_file(const DownloadFolder& folder, const std::string& name,
                                      int flags, FileId id, struct stat& st);

}  // namespace velmo::update
