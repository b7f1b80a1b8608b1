// An owned file descriptor: closed when its owner goes, or at once through close(), which answers
// the failure (a write error may surface only there).
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/result.h"

namespace vx {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  ~Fd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  explicit operator bool() const { return valid(); }
  void reset() { (void)close(); }
  Status close() {
    if (fd_ < 0) return {};
    if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) return err(std::strerror(errno));
    return {};
  }

 private:
  int fd_ = -1;
};

}  // namespace vx
