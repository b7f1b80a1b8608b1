// velmo-sign-update: the publisher's tool for signed installers.
//
//   velmo-sign-update keygen PRIVATE.pem            new key pair; prints the public key setting
//   velmo-sign-update public-key PRIVATE.pem        prints the public key setting
//   velmo-sign-update sign PRIVATE.pem IN OUT       writes OUT = IN + signature trailer
//   velmo-sign-update verify PUBLIC_KEY FILE        checks FILE as the shell does before installing
//
// The public key setting is what the build takes as VELMO_UPDATE_PUBLIC_KEY.
#include <cstdio>
#include <string>
#include <string_view>

#include "sign/update_signer.h"
#include "main/update/signature.h"

namespace {

int usage() {
  std::fputs(
      "usage: velmo-sign-update keygen PRIVATE.pem\n"
      "       velmo-sign-update public-key PRIVATE.pem\n"
      "       velmo-sign-update sign PRIVATE.pem INPUT OUTPUT\n"
      "       velmo-sign-update verify PUBLIC_KEY FILE\n",
      stderr);
  return 64;
}

int fail(const std::string& text) {
  std::fprintf(stderr, "velmo-sign-update: %s\n", text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string_view cmd = argv[1];
  if ((cmd == "keygen" || cmd == "public-key") && argc == 3) {
    auto key = cmd == "keygen" ? velmo::signer::generate_key(argv[2])
                               : velmo::signer::public_key_of(argv[2]);
    if (!key) return fail(key.error());
    std::printf("%s\n", key->c_str());
    return 0;
  }
  if (cmd == "sign" && argc == 5) {
    if (auto s = velmo::signer::sign_installer(argv[2], argv[3], argv[4]); !s) {
      return fail(s.error());
    }
    return 0;
  }
  if (cmd == "verify" && argc == 4) {
    auto key = velmo::update::decode_public_key(argv[2]);
    if (!key) return fail(key.error());
    auto length = velmo::update::verify_signed_installer(std::filesystem::path(argv[3]), *key);
    if (!length) return fail(length.error());
    std::printf("signed installer of %llu bytes\n", static_cast<unsigned long long>(*length));
    return 0;
  }
  return usage();
}
