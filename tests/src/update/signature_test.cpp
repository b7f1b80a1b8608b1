/*
 * Signs small installers with the test key, then checks the trailer's bytes and what the verifier
 * accepts or refuses. The fixture writes each signed or hand-damaged file to a scratch directory
 * and passes its path on. Most refusals start from one good file and change a single thing, so the
 * error text shows which check caught it. The layout test goes through OpenSSL directly, so a
 * mistake shared by signer and verifier would still show.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>

#include "main/update/openssl.h"
#include "main/update/signature.h"
#include "sign/update_signer.h"
#include "support/child_test_support.h"
#include "support/update_test_key.h"

namespace {

using namespace velmo::update;
using namespace velmo::testing;

PublicKey test_key() {
  return decode_public_key(test_key_setting()).value();
}

// Each call gives a new numbered file, so results of earlier calls stay valid within a test. Only
// in.bin is overwritten, and it is no longer needed once signing returns.
class SignedInstaller : public ::testing::Test {
 protected:
  std::filesystem::path sign(const std::string& installer) {
    const auto in = dir_ / "in.bin";
    const auto out = dir_ / ("signed-" + std::to_string(n_++));
    write_file(in, installer);
    auto s = velmo::signer::sign_installer(test_private_key(), in, out);
    EXPECT_TRUE(s) << s.error();
    return out;
  }
  std::filesystem::path with_bytes(const std::string& bytes) {
    const auto out = dir_ / ("raw-" + std::to_string(n_++));
    write_file(out, bytes);
    return out;
  }
  TempDir dir_;
  int n_ = 0;
};

TEST_F(SignedInstaller, TrailerLayoutAndSignedMessage) {
  const std::string installer = "hello\n";
  // For the 6-byte installer the magic sits at 6, the length at 14 and the signature at 22. The
  // trailer is 8 + 8 + 64 = 80 bytes.
  const std::string file = read_file(sign(installer));
  ASSERT_EQ(file.size(), installer.size() + kTrailerSize);
  EXPECT_EQ(file.substr(0, installer.size()), installer);
  EXPECT_EQ(file.substr(6, 8), "VXUPSIG1");
  // The length is big-endian. The explicit count of 8 is needed because the literal starts with
  // NUL bytes, where a plain C string would end.
  EXPECT_EQ(file.substr(14, 8), std::string("\0\0\0\0\0\0\0\x06", 8));

  // The signature covers "velmo-update-v1\0" + SHA-512(installer), checked here with OpenSSL's
  // one-shot digest and verify, apart from the shell's streamed code.
  unsigned char digest[64];
  unsigned int digest_size = 0;
  ASSERT_EQ(
      EVP_Digest(installer.data(), installer.size(), digest, &digest_size, EVP_sha512(), nullptr),
      1);
  // The count of 16 keeps the closing NUL, which is part of the signed message: 15 characters and
  // one zero byte.
  std::string message("velmo-update-v1\0", 16);
  message.append(reinterpret_cast<const char*>(digest), digest_size);
  const PublicKey key = test_key();
  Pkey pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  MdCtx ctx(EVP_MD_CTX_new());
  // Ed25519 takes no separate digest in OpenSSL, so the digest argument must be null. The SHA-512
  // above is ordinary message content.
  ASSERT_EQ(EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()), 1);
  EXPECT_EQ(
      EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(file.data()) + 22, 64,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()),
      1);
}

TEST_F(SignedInstaller, VerifiesAndAnswersTheInstallerLength) {
  // The extra 17 bytes make a streamed reader finish on a partial block.
  std::string big(3 * 1024 * 1024 + 17, '\0');
  // i * 31 alone repeats every 256 bytes. The shifted term changes every 2048, so neighbouring
  // stretches differ and a block read twice or skipped would alter the digest.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + (i >> 11));
  // An empty installer is valid: its signed file is just the trailer, and the answered length is
  // 0.
  for (const std::string& installer : {std::string(), std::string("x"), big}) {
    auto length = verify_signed_installer(sign(installer), test_key());
    ASSERT_TRUE(length) << length.error();
    EXPECT_EQ(*length, installer.size());
  }
}

TEST_F(SignedInstaller, RefusesWhatIsNotSignedByTheKey) {
  const std::string installer(5000, 'i');
  const std::string good = read_file(sign(installer));
  auto flipped = [&](std::size_t at) {
    std::string bad = good;
    bad[at] ^= 0x01;
    return bad;
  };
  // Writes n big-endian over the 8 length bytes that follow the magic. 4999 is 0x1387, so the last
  // two bytes become 0x13 and 0x87.
  auto with_length = [&](std::uint64_t n) {
    std::string bad = good;
    for (int i = 0; i < 8; ++i) bad[5000 + 8 + i] = static_cast<char>(n >> (56 - 8 * i));
    return bad;
  };
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"empty", "", "update signature missing"},
      {"shorter than a trailer", good.substr(good.size() - 79), "update signature missing"},
      {"unsigned", installer, "update signature missing"},
      {"wrong magic", flipped(5000), "update signature missing"},
      {"length too small", with_length(4999), "update signature missing"},
      {"length too large", with_length(5001), "update signature missing"},
      {"two trailers", good + good.substr(5000), "update signature missing"},
      {"installer byte changed", flipped(10), "update signature invalid"},
      {"last installer byte changed", flipped(4999), "update signature invalid"},
      {"signature byte changed", flipped(good.size() - 1), "update signature invalid"},
      {"installer cut, trailer kept", good.substr(1), "update signature missing"},
  };
  // A trailer whose magic or length does not fit the file counts as missing; one that fits but
  // fails the signature check counts as invalid. With two trailers the length still says 5000
  // while 5080 bytes precede the last one, so that is missing too.
  for (const auto& c : cases) {
    auto length = verify_signed_installer(with_bytes(c.bytes), test_key());
    ASSERT_FALSE(length) << c.name;
    EXPECT_EQ(length.error(), c.error) << c.name;
  }
}

TEST_F(SignedInstaller, RefusesAnotherPublishersKey) {
  const auto other_pem = dir_ / "other.pem";
  auto other = velmo::signer::generate_key(other_pem);
  ASSERT_TRUE(other) << other.error();
  // If both keys were equal, the refusal below would prove nothing.
  ASSERT_NE(*other, test_key_setting());
  auto length = verify_signed_installer(sign("payload"), decode_public_key(*other).value());
  ASSERT_FALSE(length);
  EXPECT_EQ(length.error(), "update signature invalid");
  EXPECT_EQ(velmo::signer::public_key_of(other_pem).value(), *other);
}

TEST(UpdateKey, Decodes) {
  EXPECT_EQ(decode_public_key("").error(), "update key not configured");
  // "AAAA" is well-formed base64 but holds only 3 bytes, while an Ed25519 public key has 32.
  for (std::string_view bad :
       {"AAAA", "not base64!", "qYacgPWB0aGcewL/mM4Fp60UQDeeuP0LCgNXXILrPKkA"}) {
    auto key = decode_public_key(bad);
    ASSERT_FALSE(key) << bad;
    EXPECT_EQ(key.error(), "update key invalid");
  }
  EXPECT_TRUE(decode_public_key(test_key_setting()));
}

}  // namespace
