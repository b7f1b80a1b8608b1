// An owned file descriptor: the updater's folder and files, and the pipes of child starts.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/result.h"

namespace velmo::update {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      (void)close();
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  ~Fd() { (void)close(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and answers a close failure (a write error may surface only here).
  vx::Status close() {
    if (fd_ < 0) return {};
    if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) {
      return vx::err(std::strerror(errno));
    }
    return {};
  }

 private:
  int fd_ = -1;
};

}  // namespace velmo::update
