// The updater's shared state: the download that velmo_update_begin named, the size the page
// announced and the bytes appended since. One per application, registered empty as managed state
// by the setup step and reached by the three update commands (all on the main thread; the lock
// still guards every access so that the state stays sound whoever reaches it).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "main/update/folder.h"

namespace velmo::update {

struct UpdateDownload {
  std::optional<std::filesystem::path> path;  // none: no download begun
  std::uint64_t total = 0;                    // announced size; 0 = not announced
  std::uint64_t received = 0;                 // bytes appended since the last begin
  // The checked folder that holds `path` (held open: the file is reached only through it) and
  // which file under `path`'s name the download is.
  std::shared_ptr<const update::DownloadFolder> folder;
  update::FileId file;
};

class UpdateSlot {
 public:
  UpdateSlot() = default;
  UpdateSlot(const UpdateSlot&) = delete;
  UpdateSlot& operator=(const UpdateSlot&) = delete;

  // Runs `f(UpdateDownload&)` with the lock held and returns what it returns. Every read and
  // write of the fields goes through here.
  template <class F>
  decltype(auto) with_lock(F&& f) {
    std::lock_guard<std::mutex> guard(mutex_);
    return std::forward<F>(f)(download_);
  }

  // A copy of the fields, taken under the lock.
  UpdateDownload snapshot() {
    return with_lock([](const UpdateDownload& d) { return d; });
  }

 private:
  std::mutex mutex_;
  UpdateDownload download_;
};

}  // namespace velmo::update
