// The device lock: exclusive creation of "device.lock" in the sign-in directory makes the sign-in
// work of all the platform's desktop apps (and of every instance of this one) take turns. It works
// across processes and threads alike; there is no lock in memory.
#pragma once

#include <time.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"

namespace velmo::signin {

inline constexpr std::chrono::seconds LOCK_TIMEOUT{3};
// A lock file older than this on the wall clock is removed by the next taker.
inline constexpr std::chrono::seconds STALE_LOCK_AGE{20};
inline constexpr std::chrono::milliseconds LOCK_POLL_INTERVAL{40};

// The guard of a held lock. Releasing removes the file (failures ignored) and happens once;
// destroying a guard that is still held releases it.
struct DeviceLock {
  std::filesystem::path path;
  bool held = false;

  DeviceLock(std::filesystem::path p, bool h) : path(std::move(p)), held(h) {}
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;
  DeviceLock(DeviceLock&& o) noexcept
      : path(std::move(o.path)), held(std::exchange(o.held, false)) {}
  DeviceLock& operator=(DeviceLock&& o) noexcept;
  ~DeviceLock() { release(); }

  void release();
};

// Why the lock was not taken: no text when the wait ran out, the system error's text when the
// directory or the lock file could not be made.
struct LockFailure {
  std::optional<std::string> text;
};

// Creates the directory (0777 before the umask) and sets it to 0700, then tries to create the lock
// file until it succeeds or `timeout` has passed on the monotonic clock, polling every 40 ms. One
// attempt is made even with a zero timeout. A stale lock file is removed and retried at once.
vx::Result<DeviceLock, LockFailure> acquire_device_lock(const std::filesystem::path& directory,
                                                        std::chrono::nanoseconds timeout);

namespace detail {
// Whether a lock file with modification time `mtime` is stale at wall-clock time `now`: more than
// STALE_LOCK_AGE old (a file dated in the future never is).
bool lock_age_is_stale(const timespec& now, const timespec& mtime);
}  // namespace detail

}  // namespace velmo::signin
