// The publisher's side of signed installers: Ed25519 keys in PEM and signing an installer into
// the signed form that the shell's updater checks (src/main/update/signature.h).
#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"

namespace velmo::signer {

// Makes a new Ed25519 key pair; writes the private key as PEM (PKCS#8) to `private_pem`, created
// with mode 0600 and not overwritten when it exists. Answers the public key setting (base64).
vx::Result<std::string> generate_key(const std::filesystem::path& private_pem);

// The public key setting (base64 of the raw 32 bytes) of the private key in `private_pem`.
vx::Result<std::string> public_key_of(const std::filesystem::path& private_pem);

// Writes `output` = the bytes of `input` followed by the signature trailer.
vx::Status sign_installer(const std::filesystem::path& private_pem,
                          const std::filesystem::path& input, const std::filesystem::path& output);

}  // namespace velmo::signer
