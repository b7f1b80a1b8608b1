#include "shared-signin/device_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/fd.h"
#include "device_lock_age.h"
#include "shared-signin/signin_dir.h"

namespace velmo::signin {
namespace {

constexpr const char kLockName[] = "device.lock";
// How long a release waits for another taker's check of the lock file; the checks are a few
// system calls, so only a stopped process keeps it longer.
constexpr std::chrono::seconds kReleaseGuardWait{1};
constexpr std::chrono::milliseconds kGuardPoll{1};

std::int64_t monotonic_nanos() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::int64_t nanos_after(std::int64_t from, std::chrono::nanoseconds span) {
  const std::int64_t limit = std::numeric_limits<std::int64_t>::max();
  return span.count() > limit - from ? limit : from + span.count();
}

std::string errno_text(int e) {
  return std::error_code(e, std::generic_category()).message();
}

bool is_stale(const struct stat& st) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return detail::lock_age_is_stale(now, st.st_mtim);
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// An flock of the sign-in directory, under which this program's takers and holders look at which
// file is at the lock path and remove it, so that none of them removes a file another has just
// put there. Every taker opens the directory itself, so threads of one process exclude each other
// too. Waits until `until` (monotonic nanoseconds); on a file system without flock the checks run
// unguarded, as peers' always do.
class DirGuard {
 public:
  DirGuard(int dir, std::int64_t until) : dir_(dir) {
    for (;;) {
      if (::flock(dir_, LOCK_EX | LOCK_NB) == 0) {
        locked_ = true;
        return;
      }
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) {
        usable_ = true;
        return;
      }
      if (monotonic_nanos() >= until) return;
      std::this_thread::sleep_for(kGuardPoll);
    }
  }
  DirGuard(const DirGuard&) = delete;
  DirGuard& operator=(const DirGuard&) = delete;
  ~DirGuard() {
    if (locked_) ::flock(dir_, LOCK_UN);
  }
  explicit operator bool() const { return locked_ || usable_; }

 private:
  int dir_;
  bool locked_ = false;
  bool usable_ = false;
};

// Removes the lock file when it is stale, under the guard and only when it is still the file that
// was found stale and still stale. True when the next attempt should follow at once: the file was
// removed, is gone, or has been replaced by another taker's.
bool clear_stale_lock(int dir, std::int64_t until) {
  struct stat seen {};
  if (::fstatat(dir, kLockName, &seen, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!is_stale(seen)) return false;
  DirGuard guard(dir, until);
  if (!guard) return false;
  struct stat now {};
  if (::fstatat(dir, kLockName, &now, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!same_file(seen, now)) return true;
  if (!is_stale(now)) return false;  // its holder was held up and has renewed it since
  return ::unlinkat(dir, kLockName, 0) == 0 || errno == ENOENT;
}

}  // namespace

namespace detail {

// Seconds and nanoseconds are compared apart, so that no date, however far off, overflows.
bool lock_age_is_stale(const timespec& now, const timespec& mtime) {
  const std::int64_t seconds = static_cast<std::int64_t>(now.tv_sec) - mtime.tv_sec;
  const std::int64_t limit = STALE_LOCK_AGE.count();
  return seconds > limit || (seconds == limit && now.tv_nsec > mtime.tv_nsec);
}

// What a holder keeps: the directory it took the lock in, the lock file it created (descriptor
// and identity) and the thread that renews the file's time until the lock is released.
struct LockHolding {
  vx::Fd dir;
  vx::Fd file;
  struct stat identity {};
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;  // guarded by mutex
  std::thread renewer;

  void renew_until_stopped() {
    std::unique_lock<std::mutex> hold(mutex);
    while (!wake.wait_for(hold, LOCK_RENEW_INTERVAL, [this] { return stopping; })) {
      // Through the holder's own descriptor: a file that a taker has put in its place after all
      // (this process was stopped for longer than the stale age) is never touched.
      ::futimens(file.get(), nullptr);
    }
  }

  void stop_renewing() {
    {
      std::lock_guard<std::mutex> hold(mutex);
      stopping = true;
    }
    wake.notify_all();
    if (renewer.joinable()) renewer.join();
  }

  // Removes the lock file only while it is the one this holder created.
  void remove_own_file() {
    DirGuard guard(dir.get(), nanos_after(monotonic_nanos(), kReleaseGuardWait));
    if (!guard) return;  // left to the stale rule: nothing renews it any more
    struct stat now {};
    if (::fstatat(dir.get(), kLockName, &now, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!same_file(now, identity)) return;
    (void)::unlinkat(dir.get(), kLockName, 0);
  }
};

}  // namespace detail

namespace {

vx::Err<LockFailure> failure(std::optional<std::string> text = std::nullopt) {
  return vx::Err<LockFailure>(LockFailure{std::move(text)});
}

vx::Result<DeviceLock, LockFailure> hold(vx::Fd dir, vx::Fd file, std::filesystem::path path) {
  const std::string pid_line = std::to_string(::getpid()) + "\n";
  [[maybe_unused]] ssize_t n = ::write(file.get(), pid_line.data(), pid_line.size());
  auto holding = std::make_unique<detail::LockHolding>();
  holding->dir = std::move(dir);
  holding->file = std::move(file);
  (void)::fstat(holding->file.get(), &holding->identity);
  try {
    holding->renewer = std::thread(&detail::LockHolding::renew_until_stopped, holding.get());
  } catch (const std::system_error& e) {
    // Unrenewed, a long hold could pass for stale: give the lock back rather than hold it so.
    holding->remove_own_file();
    return failure(e.code().message());
  }
  return DeviceLock(std::move(path), std::move(holding));
}

}  // namespace

DeviceLock::DeviceLock(std::filesystem::path p, std::unique_ptr<detail::LockHolding> holding)
    : path(std::move(p)), held(holding != nullptr), holding_(std::move(holding)) {}

DeviceLock::DeviceLock(DeviceLock&& o) noexcept
    : path(std::move(o.path)),
      held(std::exchange(o.held, false)),
      holding_(std::move(o.holding_)) {}

DeviceLock& DeviceLock::operator=(DeviceLock&& o) noexcept {
  if (this != &o) {
    release();
    path = std::move(o.path);
    held = std::exchange(o.held, false);
    holding_ = std::move(o.holding_);
  }
  return *this;
}

DeviceLock::~DeviceLock() {
  release();
}

void DeviceLock::release() {
  if (!held) return;
  held = false;
  if (!holding_) return;
  holding_->stop_renewing();
  holding_->remove_own_file();  // a file that cannot be removed is left to the stale rule
  holding_.reset();
}

vx::Result<DeviceLock, LockFailure> acquire_device_lock(const std::filesystem::path& directory,
                                                        std::chrono::nanoseconds timeout) {
  auto dir = open_signin_dir(directory, DirSetup::kMakePrivate);
  if (!dir) return failure(std::move(dir).error());

  const std::int64_t start = monotonic_nanos();
  const std::int64_t deadline = nanos_after(start, timeout);
  for (;;) {
    vx::Fd file(::openat(dir->get(), kLockName,
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file) return hold(std::move(*dir), std::move(file), directory / kLockName);
    if (errno != EEXIST) return failure(errno_text(errno));
    // Even a taker out of time may wait one poll for another taker's check of a stale file.
    const std::int64_t guard_until =
        std::max(deadline, nanos_after(monotonic_nanos(), LOCK_POLL_INTERVAL));
    if (clear_stale_lock(dir->get(), guard_until)) continue;
    if (monotonic_nanos() - start >= timeout.count()) return failure();
    std::this_thread::sleep_for(LOCK_POLL_INTERVAL);
  }
}

}  // namespace velmo::signin
