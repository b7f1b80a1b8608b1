// Signed installers. A signed installer is the installer's bytes followed by an 80-byte trailer:
// the 8 ASCII bytes "VXUPSIG1", the installer's length as an unsigned 64-bit big-endian integer,
// and a 64-byte Ed25519 signature. The signed message is "velmo-update-v1" and one zero byte
// (16 bytes) followed by the 64-byte SHA-512 digest of the installer's bytes. The publisher's key
// is the build setting kUpdatePublicKey (base64 of the 32 raw bytes). tools/velmo-sign-update
// produces such files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace velmo::update {

inline constexpr std::string_view kTrailerMagic = "VXUPSIG1";
inline constexpr std::size_t kSignatureSize = 64;
inline constexpr std::size_t kTrailerSize = 8 + 8 + kSignatureSize;
inline constexpr std::size_t kDigestSize = 64;
inline constexpr std::size_t kMessageSize = 16 + kDigestSize;

using PublicKey = std::array<std::uint8_t, 32>;
using Digest = std::array<std::uint8_t, kDigestSize>;
using Signature = std::array<std::uint8_t, kSignatureSize>;

// The key setting decoded. Errors: "update key not configured" (empty), "update key invalid".
vx::Result<PublicKey> decode_public_key(std::string_view base64);

// SHA-512 over the first `length` bytes of the open file `fd`, read from offset 0.
vx::Result<Digest> sha512_prefix(int fd, std::uint64_t length);

// The 80-byte message that the publisher signs for an installer with this digest.
std::array<std::uint8_t, kMessageSize> signed_message(const Digest& digest);

// The trailer that follows an installer of `length` bytes with this signature.
std::array<std::uint8_t, kTrailerSize> make_trailer(std::uint64_t length, const Signature& sig);

// Checks the signed file open as `fd` (its size `size`) against `key`. Answers the installer's
// length (the size without the trailer). Errors: "update signature missing" (shorter than the
// trailer, wrong magic or a length that does not match), "update signature invalid", or the
// display text of a read failure.
vx::Result<std::uint64_t> verify_signed_installer(int fd, std::uint64_t size, const PublicKey& key);

// The same for a file by path.
vx::Result<std::uint64_t> verify_signed_installer(const std::filesystem::path& file,
                                                  const PublicKey& key);

}  // namespace velmo::update
