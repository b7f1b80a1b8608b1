// Where the platform's desktop apps of one user meet: the per-user sign-in directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/fd.h"
#include "base/result.h"

namespace velmo::signin {

// Reads the environment afresh on every call. VELMO_SIGNIN_DIR (when not empty) is used unchanged;
// otherwise XDG_RUNTIME_DIR (when not empty), else TMPDIR (when set, even empty), else "/tmp",
// joined with "velmo-signin-" and the 8 hex digits of home_hash(HOME).
std::filesystem::path signin_dir();

// The low 32 bits of 64-bit FNV-1a over the bytes (0x84222325 for none). HOME that is unset or not
// UTF-8 contributes no bytes.
std::uint32_t home_hash(std::string_view bytes);

// What open_signin_dir does before it opens the directory.
enum class DirSetup {
  kNone,         // opens what is there
  kMake,         // makes it and any missing parents first (each 0777 before the umask)
  kMakePrivate,  // the same, then sets it to 0700 (a failure shows in the check)
};

// The sign-in directory, opened for the files in it (which are then opened relative to it), or
// why it is refused. Its name is predictable and may lie in a shared place such as /tmp, where
// another user can make it first: so it must be a directory itself (a symbolic link in its place
// is refused), owned by this process's effective user and writable by nobody else.
vx::Result<vx::Fd, std::string> open_signin_dir(const std::filesystem::path& directory,
                                                DirSetup setup);

}  // namespace velmo::signin
