// Where the platform's desktop apps of one user meet: the per-user sign-in directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace velmo::signin {

// Reads the environment afresh on every call. VELMO_SIGNIN_DIR (when not empty) is used unchanged;
// otherwise XDG_RUNTIME_DIR (when not empty), else TMPDIR (when set, even empty), else "/tmp",
// joined with "velmo-signin-" and the 8 hex digits of home_hash(HOME).
std::filesystem::path signin_dir();

// The low 32 bits of 64-bit FNV-1a over the bytes (0x84222325 for none). HOME that is unset or not
// UTF-8 contributes no bytes.
std::uint32_t home_hash(std::string_view bytes);

}  // namespace velmo::signin
