#include "main/update/download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "main/update/base64.h"
#include "main/update/name.h"
#include "main/update/signature.h"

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

std::string name_of(const UpdateDownload& d) {
  return d.path->filename().string();
}

}  // namespace

vx::Result<std::filesystem::path> begin_download(UpdateSlot& slot, std::string_view filename,
                                                 std::uint64_t total,
                                                 const std::filesystem::path& dir) {
  auto name = sanitise_installer_name(filename);
  if (!name) return vx::err(name.error());
  auto folder = open_download_folder(dir);
  if (!folder) return vx::err(folder.error());
  auto id = create_download_file(**folder, *name);
  if (!id) return vx::err(id.error());

  std::filesystem::path file = (*folder)->path / *name;
  slot.with_lock([&](UpdateDownload& d) {
    d.path = file;
    d.total = total;
    d.received = 0;
    d.folder = *folder;
    d.file = *id;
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
        struct stat st {};
        auto fd = open_download_file(*d.folder, name_of(d), O_WRONLY | O_APPEND, d.file, st);
        if (!fd) return vx::err(fd.error());
        if (auto written = write_all(fd->get(), bytes->data(), bytes->size()); !written) {
          return vx::err(written.error());
        }
        if (auto closed = fd->close(); !closed) return vx::err(closed.error());
        d.received += bytes->size();
        return std::pair{d.received, d.total};
      });
  if (!counts) return vx::err(counts.error());
  return make_progress(counts->first, counts->second);
}

vx::Result<CheckedInstaller> check_download(UpdateSlot& slot, std::string_view public_key) {
  const UpdateDownload d = slot.snapshot();
  if (!d.path) return vx::err("no download in progress");
  if (auto own = check_private(*d.folder); !own) return vx::err(own.error());
  const std::string name = name_of(d);

  // Every size is read through the descriptor. A file or folder that is gone, or a file that is
  // not the one begun, has no size to read.
  struct stat st {};
  auto fd = open_download_file(*d.folder, name, O_RDONLY, d.file, st);
  if (!fd) return vx::err("incomplete download");
  if (st.st_size <= 0 || static_cast<std::uint64_t>(st.st_size) != d.received) {
    return vx::err("incomplete download");
  }
  if (d.total != 0 && d.total != d.received) return vx::err("size mismatch");

  auto key = decode_public_key(public_key);
  if (!key) return vx::err(key.error());
  // No writable descriptor of the shell is open now (chunks close theirs), and nobody else may
  // open a 0600 file in a 0700 folder of this user: what is verified here stays as it is.
  auto length = verify_signed_installer(fd->get(), d.received, *key);
  if (!length) return vx::err(length.error());
  CheckedInstaller checked{*d.path, std::move(*fd), {}, d.folder, d.file};
  if (::pread(checked.file.get(), checked.trailer.data(), kTrailerSize,
              static_cast<off_t>(*length)) != static_cast<ssize_t>(kTrailerSize)) {
    return vx::err("incomplete download");
  }

  // The cut changes nothing in the verified bytes; its descriptor is closed before the start.
  struct stat cut_st {};
  auto cut = open_download_file(*d.folder, name, O_WRONLY, d.file, cut_st);
  if (!cut) return vx::err(cut.error());
  if (::ftruncate(cut->get(), static_cast<off_t>(*length)) != 0) return vx::err(errno_text());
  if (auto closed = cut->close(); !closed) return vx::err(closed.error());
  return checked;
}

void restore_download(const CheckedInstaller& installer) {
  (void)::fchmod(installer.file.get(), 0600);
  struct stat st {};
  auto fd = open_download_file(*installer.folder, installer.path.filename().string(),
                               O_WRONLY | O_APPEND, installer.id, st);
  if (!fd) return;
  (void)::write(fd->get(), installer.trailer.data(), installer.trailer.size());
  (void)fd->close();
}

}  // namespace velmo::update
