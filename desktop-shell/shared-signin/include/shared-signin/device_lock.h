// The device lock: exclusive creation of "device.lock" in the sign-in directory makes the sign-in
// work of all the platform's desktop apps (and of every instance of this one) take turns. It works
// across processes and threads alike; there is no lock in memory.
//
// Peers know only that protocol: the file exists while someone holds the lock, and a file older
// than STALE_LOCK_AGE belongs to a holder that died and may be removed. This program keeps to it
// and adds three things peers never see: a holder renews its file's time while it holds the lock,
// so no taker finds a live lock stale; a holder removes the file only while it is still the one
// it created; and its takers remove a stale file only after checking again, under an flock of the
// sign-in directory, that it is still the file they found stale.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"

namespace velmo::signin {

inline constexpr std::chrono::seconds LOCK_TIMEOUT{3};
// A lock file older than this on the wall clock is removed by the next taker.
inline constexpr std::chrono::seconds STALE_LOCK_AGE{20};
inline constexpr std::chrono::milliseconds LOCK_POLL_INTERVAL{40};
// How often a holder sets its lock file's time to now, well within STALE_LOCK_AGE.
inline constexpr std::chrono::seconds LOCK_RENEW_INTERVAL{2};

namespace detail {
struct LockHolding;
}  // namespace detail

// The guard of a held lock. While held, a thread of its own renews the lock file's time. Releasing
// removes the file when it is still the one this guard created (failures ignored) and happens
// once; destroying a guard that is still held releases it.
struct DeviceLock {
  std::filesystem::path path;
  bool held = false;

  DeviceLock(std::filesystem::path p, std::unique_ptr<detail::LockHolding> holding);
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;
  DeviceLock(DeviceLock&& o) noexcept;
  DeviceLock& operator=(DeviceLock&& o) noexcept;
  ~DeviceLock();

  void release();

 private:
  std::unique_ptr<detail::LockHolding> holding_;
};

// Why the lock was not taken: no text when the wait ran out, a text when the directory or the
// lock file could not be made, or the directory is refused (see open_signin_dir).
struct LockFailure {
  std::optional<std::string> text;
};

// Makes the directory (0777 before the umask), sets it to 0700 and checks it, then tries to
// create the lock file until it succeeds or `timeout` has passed on the monotonic clock, polling
// every 40 ms. One attempt is made even with a zero timeout. A stale lock file is removed and
// retried at once.
vx::Result<DeviceLock, LockFailure> acquire_device_lock(const std::filesystem::path& directory,
                                                        std::chrono::nanoseconds timeout);

}  // namespace velmo::signin
