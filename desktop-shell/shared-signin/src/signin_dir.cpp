#include "shared-signin/signin_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "unicode/unicode.h"

namespace velmo::signin {
namespace {

std::string errno_text(int e) {
  return std::error_code(e, std::generic_category()).message();
}

}  // namespace

std::uint32_t home_hash(std::string_view bytes) {
  std::uint32_t h = 0x84222325u;
  for (unsigned char b : bytes) h = (h ^ b) * 0x1B3u;
  return h;
}

std::filesystem::path signin_dir() {
  if (const char* dir = std::getenv("VELMO_SIGNIN_DIR"); dir && *dir) {
    return std::filesystem::path(dir);
  }
  std::filesystem::path base;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    base = runtime;
  } else if (const char* tmp = std::getenv("TMPDIR")) {
    base = tmp;
  } else {
    base = "/tmp";
  }
  std::string_view home;
  if (const char* h = std::getenv("HOME"); h && unicode::is_valid_utf8(h)) home = h;
  char name[32];
  std::snprintf(name, sizeof name, "velmo-signin-%08x", static_cast<unsigned>(home_hash(home)));
  return base / name;
}

vx::Result<vx::Fd, std::string> open_signin_dir(const std::filesystem::path& directory,
                                                DirSetup setup) {
  if (setup != DirSetup::kNone) {
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) return vx::err(ec.message());
  }
  vx::Fd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir) return vx::err(errno_text(errno));
  struct stat st {};
  if (::fstat(dir.get(), &st) != 0) return vx::err(errno_text(errno));
  if (st.st_uid != ::geteuid()) return vx::err("the sign-in directory belongs to another user");
  if (setup == DirSetup::kMakePrivate && (st.st_mode & 07777) != 0700) {
    (void)::fchmod(dir.get(), 0700);
    if (::fstat(dir.get(), &st) != 0) return vx::err(errno_text(errno));
  }
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    return vx::err("the sign-in directory is writable by other users");
  }
  return dir;
}

}  // namespace velmo::signin
