// An owned file descriptor for the updater's file work.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/result.h"

namespace velmo::update {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { (void)close(); }
  int get() const { return fd_; }
  // Closes now and answers a close failure (a write error may surface only here).
  vx::Status close() {
    if (fd_ < 0) return {};
    if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) {
      return vx::err(std::strerror(errno));
    }
    return {};
  }

 private:
  int fd_;
};

}  // namespace velmo::update
