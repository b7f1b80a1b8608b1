#include "shared-signin/src/device_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>

namespace velmo::signin {
namespace {

std::int64_t monotonic_nanos() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool is_stale(const std::filesystem::path& lock_path) {
  struct stat st {};
  if (::stat(lock_path.c_str(), &st) != 0) return false;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return detail::lock_age_is_stale(now, st.st_mtim);
}

std::string errno_text(int e) {
  return std::error_code(e, std::generic_category()).message();
}

}  // namespace

namespace detail {

// Seconds and nanoseconds are compared apart, so that no date, however far off, overflows.
bool lock_age_is_stale(const timespec& now, const timespec& mtime) {
  const std::int64_t seconds = static_cast<std::int64_t>(now.tv_sec) - mtime.tv_sec;
  const std::int64_t limit = STALE_LOCK_AGE.count();
  return seconds > limit || (seconds == limit && now.tv_nsec > mtime.tv_nsec);
}

}  // namespace detail

DeviceLock& DeviceLock::operator=(DeviceLock&& o) noexcept {
  if (this != &o) {
    release();
    path = std::move(o.path);
    held = std::exchange(o.held, false);
  }
  return *this;
}

void DeviceLock::release() {
  if (!held) return;
  ::unlink(path.c_str());  // a lock file that cannot be removed is left to the stale rule
  held = false;
}

vx::Result<DeviceLock, LockFailure> acquire_device_lock(const std::filesystem::path& directory,
                                                        std::chrono::nanoseconds timeout) {
  std::error_code ec;
  std::filesystem::create_directories(directory, ec);
  if (ec) return vx::Err(LockFailure{ec.message()});
  ::chmod(directory.c_str(), 0700);  // best effort: the lock works without it

  const std::filesystem::path lock_path = directory / "device.lock";
  const std::int64_t start = monotonic_nanos();
  for (;;) {
    int fd = ::open(lock_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      std::string pid_line = std::to_string(::getpid()) + "\n";
      [[maybe_unused]] ssize_t n = ::write(fd, pid_line.data(), pid_line.size());
      ::close(fd);
      return DeviceLock(lock_path, true);
    }
    if (errno != EEXIST) return vx::Err(LockFailure{errno_text(errno)});
    if (is_stale(lock_path) && (::unlink(lock_path.c_str()) == 0 || errno == ENOENT)) continue;
    if (monotonic_nanos() - start >= timeout.count()) {
      return vx::Err(LockFailure{});
    }
    std::this_thread::sleep_for(LOCK_POLL_INTERVAL);
  }
}

}  // namespace velmo::signin
