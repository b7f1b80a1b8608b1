#include "main/update/folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

namespace velmo::update {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

std::string errno_text() {
  return std::strerror(errno);
}

// The descriptor of `dir` when it is a directory of this user, made kFolderMode; an empty Fd with
// the reason in `refused` when it cannot be one; an error for any other failure.
vx::Result<vx::Fd> open_own(const std::filesystem::path& dir, std::string& refused) {
  vx::Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ELOOP || errno == ENOTDIR) {
      refused = "is not a directory";
      return vx::Fd();
    }
    if (errno == EACCES) {
      refused = "cannot be opened";
      return vx::Fd();
    }
    return vx::err(errno_text());
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return vx::err(errno_text());
  if (st.st_uid != ::geteuid()) {
    refused = "belongs to another user";
    return vx::Fd();
  }
  if ((st.st_mode & 07777) != kFolderMode) {
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
      std::fprintf(stderr, "velmo update: %s was open to other users (mode %04o); made private\n",
                   dir.c_str(), static_cast<unsigned>(st.st_mode & 07777));
    }
    if (::fchmod(fd.get(), kFolderMode) != 0) return vx::err(errno_text());
  }
  return fd;
}

}  // namespace

vx::Result<std::shared_ptr<const DownloadFolder>> open_download_folder(
    const std::filesystem::path& dir) {
  if (dir.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(dir.parent_path(), ec);  // the umask applies to these
    if (ec) return vx::err(ec.message());
  }
  if (::mkdir(dir.c_str(), kFolderMode) != 0 && errno != EEXIST) return vx::err(errno_text());
  std::string refused;
  auto own = open_own(dir, refused);
  if (!own) return vx::err(own.error());
  if (own->valid())
    return std::make_shared<const DownloadFolder>(DownloadFolder{std::move(*own), dir});

  // Someone else's name in a shared place must not stop updates: use a folder nobody else can
  // have made (mkdtemp creates it 0700, exclusively).
  std::string fresh = dir.string() + "-XXXXXX";
  if (::mkdtemp(fresh.data()) == nullptr) return vx::err(errno_text());
  std::string why;
  auto made = open_own(fresh, why);
  if (!made) return vx::err(made.error());
  if (!made->valid()) return vx::err("download directory is not private to this user");
  std::fprintf(stderr, "velmo update: %s %s; downloading into %s\n", dir.c_str(), refused.c_str(),
               fresh.c_str());
  return std::make_shared<const DownloadFolder>(DownloadFolder{std::move(*made), fresh});
}

vx::Status check_private(const DownloadFolder& folder) {
  struct stat st {};
  if (::fstat(folder.fd.get(), &st) != 0) return vx::err(errno_text());
  if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return vx::err("download directory is not private to this user");
  }
  return {};
}

vx::Result<FileId> create_download_file(const DownloadFolder& folder, const std::string& name) {
  if (::unlinkat(folder.fd.get(), name.c_str(), 0) != 0 && errno != ENOENT) {
    return vx::err(errno_text());
  }
  vx::Fd fd(::openat(folder.fd.get(), name.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode));
  if (!fd.valid()) return vx::err(errno_text());
  struct stat st {};
  // The umask may have taken bits away that the chunks need.
  if (::fchmod(fd.get(), kFileMode) != 0 || ::fstat(fd.get(), &st) != 0) {
    return vx::err(errno_text());
  }
  if (auto closed = fd.close(); !closed) return vx::err(closed.error());
  return FileId{st.st_dev, st.st_ino};
}

vx::Result<vx::Fd> open_download_file(const DownloadFolder& folder, const std::string& name,
                                      int flags, FileId id, struct stat& st) {
  // Non-blocking: a FIFO in the file's place must not hold the main thread.
  vx::Fd fd(::openat(folder.fd.get(), name.c_str(),
                     flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return vx::err(errno_text());
  if (::fstat(fd.get(), &st) != 0) return vx::err(errno_text());
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || FileId{st.st_dev, st.st_ino} != id) {
    return vx::err("download file was replaced");
  }
  return fd;
}

}  // namespace velmo::update
