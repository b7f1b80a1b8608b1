/*
 * Creates Ed25519 keys and writes signed installers, returning failures as error results. A new
 * key and one read back from its PEM go through the same encoder, so both yield the same setting.
 * Signing takes the input's length once, hashes, signs and copies by it, and opens the output only
 * after the signature exists.
 */
#include "update_signer.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "main/update/openssl.h"
#include "main/update/signature.h"

namespace velmo::signer {

namespace {

using update::MdCtx;
using update::Pkey;

using File = vx::glib::CPtr<std::FILE, [](std::FILE* f) { std::fclose(f); }>;

// Takes the oldest queued OpenSSL error and drops the rest, so leftovers cannot turn up in the
// message of a later failure.
std::string openssl_error(const char* what) {
  char buf[256] = {};
  ERR_error_string_n(ERR_get_error(), buf, sizeof buf);
  ERR_clear_error();
  return std::string(what) + ": " + buf;
}

std::string base64(const std::uint8_t* data, std::size_t size) {
  // 32 bytes need 4 * (34 / 3) = 44 characters. EVP_EncodeBlock also writes a NUL after them,
  // which lands on the string's own terminator.
  std::string out(4 * ((size + 2) / 3), '\0');
  const int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

vx::Result<Pkey> read_private_key(const std::filesystem::path& pem) {
  File f(std::fopen(pem.c_str(), "rb"));
  if (!f) return vx::err(pem.string() + ": " + std::strerror(errno));
  Pkey key(PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr));
  if (!key) return vx::err(openssl_error("cannot read the private key"));
  if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return vx::err("not an Ed25519 key");
  return key;
}

vx::Result<std::string> public_setting(EVP_PKEY* key) {
  std::uint8_t raw[32];
  std::size_t size = sizeof raw;
  if (EVP_PKEY_get_raw_public_key(key, raw, &size) != 1 || size != sizeof raw) {
    return vx::err(openssl_error("cannot read the public key"));
  }
  return base64(raw, size);
}

}  // namespace

vx::Result<std::string> generate_key(const std::filesystem::path& private_pem) {
  Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  if (!key) return vx::err(openssl_error("key generation failed"));
  // O_EXCL makes an existing file an error; giving 0600 at creation leaves no moment when others
  // could open the key.
  const int fd = ::open(private_pem.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return vx::err(private_pem.string() + ": " + std::strerror(errno));
  File f(::fdopen(fd, "wb"));
  if (!f) {
    ::close(fd);
    return vx::err(std::strerror(errno));
  }
  if (PEM_write_PrivateKey(f.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    return vx::err(openssl_error("cannot write the private key"));
  }
  // The File deleter ignores the result of fclose, so buffered write errors must surface here.
  if (std::fflush(f.get()) != 0) return vx::err(std::strerror(errno));
  return public_setting(key.get());
}

vx::Result<std::string> public_key_of(const std::filesystem::path& private_pem) {
  auto key = read_private_key(private_pem);
  if (!key) return vx::err(key.error());
  return public_setting(key->get());
}

vx::Status sign_installer(const std::filesystem::path& private_pem,
                          const std::filesystem::path& input, const std::filesystem::path& output) {
  auto key = read_private_key(private_pem);
  if (!key) return vx::err(key.error());

  const int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return vx::err(input.string() + ": " + std::strerror(errno));
  File in_file(::fdopen(in, "rb"));
  struct stat st {};
  if (!in_file || ::fstat(in, &st) != 0) return vx::err(std::strerror(errno));
  const auto length = static_cast<std::uint64_t>(st.st_size);
  // Opening the output truncates it; were it the input, the installer would be gone.
  if (struct stat target{}; ::stat(output.c_str(), &target) == 0 && target.st_dev == st.st_dev &&
                            target.st_ino == st.st_ino) {
    // Comparing device and inode also catches a link to the input, which comparing paths would
    // miss.
    return vx::err(output.string() + ": is the input file");
  }

  // The copy loop reads through this same descriptor, so hashing must leave its offset at the
  // start, or the first read would find no data.
  auto digest = update::sha512_prefix(in, length);
  if (!digest) return vx::err(digest.error());
  const auto message = update::signed_message(*digest);

  update::Signature sig{};
  std::size_t sig_size = sig.size();
  MdCtx ctx(EVP_MD_CTX_new());
  // Ed25519 hashes internally, so the digest argument stays null and the whole message goes in one
  // call.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key->get()) != 1 ||
      EVP_DigestSign(ctx.get(), sig.data(), &sig_size, message.data(), message.size()) != 1 ||
      sig_size != sig.size()) {
    return vx::err(openssl_error("signing failed"));
  }
  const auto trailer = update::make_trailer(length, sig);

  File out(std::fopen(output.c_str(), "wb"));
  if (!out) return vx::err(output.string() + ": " + std::strerror(errno));
  std::vector<char> block(1 << 20);
  std::uint64_t copied = 0;
  // A 2.5 MiB input is read as 1, 1 and 0.5 MiB. Had it grown by 10 bytes, the last read would
  // bring them in and copied would end 10 above length, which the check after the loop rejects.
  while (copied < length) {
    const std::size_t n = std::fread(block.data(), 1, block.size(), in_file.get());
    // An input that shrank would otherwise keep the loop running forever.
    if (n == 0) return vx::err(input.string() + ": changed while it was signed");
    if (std::fwrite(block.data(), 1, n, out.get()) != n) return vx::err(std::strerror(errno));
    copied += n;
  }
  if (copied != length) return vx::err(input.string() + ": changed while it was signed");
  if (std::fwrite(trailer.data(), 1, trailer.size(), out.get()) != trailer.size() ||
      std::fflush(out.get()) != 0) {
    return vx::err(std::strerror(errno));
  }
  return {};
}

}  // namespace velmo::signer
