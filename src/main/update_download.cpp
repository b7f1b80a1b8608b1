#include "update_download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

#include "update_base64.h"
#include "update_fd.h"
#include "update_name.h"
#include "update_signature.h"

namespace velmo::update {

namespace {

std::string errno_text() {
  return std::strerror(errno);
}

vx::Status write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return vx::err(errno_text());
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

// The download directory sits in the shared temporary directory under a fixed name, and the
// installer checked in it is later started by its path. A directory that another user made (or
// that anyone may write to) would let that user swap the file between the check and the start.
vx::Status check_private_dir(const std::filesystem::path& dir) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return vx::err(errno_text());
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & S_IWOTH) != 0) {
    return vx::err("download directory is not private to this user");
  }
  return {};
}

}  // namespace

vx::Result<std::filesystem::path> begin_download(UpdateSlot& slot, std::string_view filename,
                                                 std::uint64_t total,
                                                 const std::filesystem::path& dir) {
  auto name = sanitise_installer_name(filename);
  if (!name) return vx::err(name.error());

  std::error_code ec;
  std::filesystem::create_directories(dir, ec);  // 0777, the umask applies
  if (ec) return vx::err(ec.message());
  if (auto own = check_private_dir(dir); !own) return vx::err(own.error());

  std::filesystem::path file = dir / *name;
  Fd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return vx::err(errno_text());
  if (auto closed = fd.close(); !closed) return vx::err(closed.error());

  slot.with_lock([&](UpdateDownload& d) {
    d.path = file;
    d.total = total;
    d.received = 0;
  });
  return file;
}

vx::Result<UpdateProgress> append_chunk(UpdateSlot& slot, std::string_view data) {
  const auto bytes = decode_base64(data);
  if (!bytes) return vx::err("bad base64");

  // Held from before the file is opened until after it is closed; the progress figure is worked
  // out after the lock is released.
  auto counts =
      slot.with_lock([&](UpdateDownload& d) -> vx::Result<std::pair<std::uint64_t, std::uint64_t>> {
        if (!d.path) return vx::err("no download in progress");
        // Not created when missing: a download removed since it began fails here.
        Fd fd(::open(d.path->c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
        if (fd.get() < 0) return vx::err(errno_text());
        if (auto written = write_all(fd.get(), bytes->data(), bytes->size()); !written) {
          return vx::err(written.error());
        }
        if (auto closed = fd.close(); !closed) return vx::err(closed.error());
        d.received += bytes->size();
        return std::pair{d.received, d.total};
      });
  if (!counts) return vx::err(counts.error());
  return make_progress(counts->first, counts->second);
}

vx::Result<CheckedInstaller> check_download(UpdateSlot& slot, std::string_view public_key) {
  const UpdateDownload d = slot.snapshot();
  if (!d.path) return vx::err("no download in progress");
  if (auto own = check_private_dir(d.path->parent_path()); !own) return vx::err(own.error());

  struct stat st {};
  if (::stat(d.path->c_str(), &st) != 0 || st.st_size <= 0 ||
      static_cast<std::uint64_t>(st.st_size) != d.received) {
    return vx::err("incomplete download");
  }
  if (d.total != 0 && d.total != d.received) return vx::err("size mismatch");

  auto key = decode_public_key(public_key);
  if (!key) return vx::err(key.error());

  // One open file for the check and the cut, so both see the same bytes.
  Fd fd(::open(d.path->c_str(), O_RDWR | O_CLOEXEC));
  if (fd.get() < 0) return vx::err(errno_text());
  struct stat now {};
  if (::fstat(fd.get(), &now) != 0 || now.st_size != st.st_size) {
    return vx::err("incomplete download");
  }
  auto length = verify_signed_installer(fd.get(), d.received, *key);
  if (!length) return vx::err(length.error());
  CheckedInstaller checked{*d.path, {}};
  if (::pread(fd.get(), checked.trailer.data(), kTrailerSize, static_cast<off_t>(*length)) !=
      static_cast<ssize_t>(kTrailerSize)) {
    return vx::err("incomplete download");
  }
  if (::ftruncate(fd.get(), static_cast<off_t>(*length)) != 0) return vx::err(errno_text());
  if (auto closed = fd.close(); !closed) return vx::err(closed.error());
  return checked;
}

void restore_trailer(const CheckedInstaller& installer) {
  Fd fd(::open(installer.path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
  if (fd.get() < 0) return;
  (void)::write(fd.get(), installer.trailer.data(), installer.trailer.size());
  (void)fd.close();
}

}  // namespace velmo::update
