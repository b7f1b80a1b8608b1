/*
 * Builds and checks the signature trailer at the end of an installer. The trailer holds a magic,
 * the installer's length and an Ed25519 signature, which covers a fixed prefix plus the SHA-512 of
 * the bytes before the trailer. Verification reads the trailer first, then hashes the installer,
 * rebuilds the signed message and checks it against the key. signed_message and make_trailer fix
 * the layout that verification expects, so a change to either must be matched there.
 */
#include "main/update/signature.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/fd.h"
#include "main/update/base64.h"
#include "main/update/openssl.h"

namespace velmo::update {

namespace {

// The array size counts the zero byte, so sizeof puts all 16 bytes into the message; changing any
// of them invalidates existing signatures.
constexpr char kMessagePrefix[16] = "velmo-update-v1";  // 15 letters and the zero byte

// Reads exactly `out.size()` bytes at `offset`.
vx::Status read_at(int fd, std::uint64_t offset, std::span<std::uint8_t> out) {
  // pread may return fewer bytes than asked, hence the loop. It leaves the descriptor's own offset
  // alone, so callers can read in any order.
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n =
        ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return vx::err(std::strerror(errno));
    if (n == 0) return vx::err("unexpected end of file");
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

vx::Result<PublicKey> decode_public_key(std::string_view base64) {
  if (base64.empty()) return vx::err("update key not configured");
  const auto raw = decode_base64(base64);
  // The decoder checks no length, so a truncated key is caught only by this size comparison.
  if (!raw || raw->size() != PublicKey{}.size()) return vx::err("update key invalid");
  PublicKey key;
  std::copy(raw->begin(), raw->end(), key.begin());
  return key;
}

vx::Result<Digest> sha512_prefix(int fd, std::uint64_t length) {
  MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha512(), nullptr) != 1) {
    return vx::err("SHA-512 unavailable");
  }
  // Memory stays at 1 MiB or less however large the installer is: a length of 1048581 takes two
  // passes, of 1048576 and 5 bytes. Length 0 skips the loop and gives the digest of empty input.
  std::vector<std::uint8_t> block(std::min<std::uint64_t>(length, 1 << 20));
  for (std::uint64_t offset = 0; offset < length;) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), length - offset));
    if (auto s = read_at(fd, offset, std::span(block.data(), n)); !s) return vx::err(s.error());
    EVP_DigestUpdate(ctx.get(), block.data(), n);
    offset += n;
  }
  Digest digest;
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &size) != 1 || size != digest.size()) {
    return vx::err("SHA-512 failed");
  }
  return digest;
}

std::array<std::uint8_t, kMessageSize> signed_message(const Digest& digest) {
  std::array<std::uint8_t, kMessageSize> message{};
  std::memcpy(message.data(), kMessagePrefix, sizeof kMessagePrefix);
  std::copy(digest.begin(), digest.end(), message.begin() + sizeof kMessagePrefix);
  return message;
}

std::array<std::uint8_t, kTrailerSize> make_trailer(std::uint64_t length, const Signature& sig) {
  std::array<std::uint8_t, kTrailerSize> trailer{};
  std::copy(kTrailerMagic.begin(), kTrailerMagic.end(), trailer.begin());
  for (int i = 0; i < 8; ++i) {
    // Most significant byte first, whatever the machine's byte order: a length of 258 puts 1 in
    // trailer[14] and 2 in trailer[15].
    trailer[8 + i] = static_cast<std::uint8_t>(length >> (56 - 8 * i));
  }
  std::copy(sig.begin(), sig.end(), trailer.begin() + 16);
  return trailer;
}

vx::Result<std::uint64_t> verify_signed_installer(int fd, std::uint64_t size,
                                                  const PublicKey& key) {
  // Must come before the subtraction, which would wrap to a huge unsigned length for a smaller
  // file.
  if (size < kTrailerSize) return vx::err("update signature missing");
  const std::uint64_t length = size - kTrailerSize;
  std::array<std::uint8_t, kTrailerSize> trailer;
  if (auto s = read_at(fd, length, trailer); !s) return vx::err(s.error());
  if (!std::equal(kTrailerMagic.begin(), kTrailerMagic.end(), trailer.begin())) {
    return vx::err("update signature missing");
  }
  std::uint64_t stated = 0;
  for (int i = 0; i < 8; ++i) stated = (stated << 8) | trailer[8 + i];
  // A trailer that states another length than the bytes in front of it counts as missing, before
  // any hashing is done.
  if (stated != length) return vx::err("update signature missing");

  auto digest = sha512_prefix(fd, length);
  if (!digest) return vx::err(digest.error());
  const auto message = signed_message(*digest);

  Pkey pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  MdCtx ctx(EVP_MD_CTX_new());
  if (!pkey || !ctx) {
    ERR_clear_error();
    return vx::err("update key invalid");
  }
  // Ed25519 takes no separate digest, so the type argument is null and the whole message goes in
  // one call.
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1 ||
      EVP_DigestVerify(ctx.get(), trailer.data() + 16, kSignatureSize, message.data(),
                       message.size()) != 1) {
    ERR_clear_error();  // leave no stale entry for other OpenSSL users of this thread
    return vx::err("update signature invalid");
  }
  return length;
}

vx::Result<std::uint64_t> verify_signed_installer(const std::filesystem::path& file,
                                                  const PublicKey& key) {
  vx::Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return vx::err(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return vx::err(std::strerror(errno));
  // The size comes from the descriptor that is then read, so renaming the path in between cannot
  // mix two files.
  return verify_signed_installer(fd.get(), static_cast<std::uint64_t>(st.st_size), key);
}

}  // namespace velmo::update
