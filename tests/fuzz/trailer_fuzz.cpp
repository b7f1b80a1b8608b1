// The signature trailer of downloaded installers. The input is a whole downloaded file. Property:
// it verifies exactly when its trailer is the one that the publisher's key makes for its bytes
// (Ed25519 signatures are deterministic), so no made-up trailer ever verifies. The key is the
// tests' publisher key, whose private half is in the source tree.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "fuzz_check.h"
#include "main/update/openssl.h"
#include "main/update/signature.h"

namespace {

struct Keys {
  EVP_PKEY* private_key = nullptr;
  velmo::update::PublicKey public_key{};
};

const Keys& keys() {
  static const Keys k = [] {
    Keys out;
    std::FILE* f = std::fopen(VELMO_FUZZ_UPDATE_KEY_PEM, "r");
    if (f) out.private_key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    if (f) std::fclose(f);
    std::size_t len = out.public_key.size();
    if (!out.private_key ||
        EVP_PKEY_get_raw_public_key(out.private_key, out.public_key.data(), &len) != 1) {
      std::fprintf(stderr, "cannot read the test key %s\n", VELMO_FUZZ_UPDATE_KEY_PEM);
      std::abort();
    }
    return out;
  }();
  return k;
}

// The trailer that the key's holder makes for these installer bytes.
std::array<std::uint8_t, velmo::update::kTrailerSize> publisher_trailer(std::string_view installer,
                                                                        int fd) {
  auto digest = velmo::update::sha512_prefix(fd, installer.size());
  if (!digest) std::abort();
  const auto message = velmo::update::signed_message(*digest);
  velmo::update::Signature sig{};
  std::size_t sig_len = sig.size();
  velmo::update::MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, keys().private_key) != 1 ||
      EVP_DigestSign(ctx.get(), sig.data(), &sig_len, message.data(), message.size()) != 1) {
    std::abort();
  }
  return velmo::update::make_trailer(installer.size(), sig);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file = fuzz::text_of(data, size);
  const int fd = memfd_create("fuzz-installer", MFD_CLOEXEC);
  if (fd < 0 || (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size))) std::abort();

  auto verified = velmo::update::verify_signed_installer(fd, size, keys().public_key);
  bool expected = false;
  if (size >= velmo::update::kTrailerSize) {
    const std::string_view installer = file.substr(0, size - velmo::update::kTrailerSize);
    const auto trailer = publisher_trailer(installer, fd);
    expected = std::memcmp(trailer.data(), data + installer.size(), trailer.size()) == 0;
  }
  FUZZ_CHECK(verified.ok() == expected,
             std::string(verified.ok() ? "a file verifies" : "a signed file does not verify") +
                 " (" + std::to_string(size) + " bytes)" +
                 (verified.ok() ? "" : ": " + verified.error()));
  if (verified) FUZZ_CHECK(*verified == size - velmo::update::kTrailerSize, "its length");
  close(fd);
  return 0;
}
