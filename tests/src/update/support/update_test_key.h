// The test publisher key committed with the tests (data/update-test-key.pem and its public key
// setting in data/update-test-key.pub). Never a release key.
#pragma once

#include <openssl/evp.h>

#include <filesystem>
#include <string>

#include "support/child_test_support.h"

namespace velmo::testing {

inline const std::filesystem::path kUpdateTestData = VELMO_UPDATE_TEST_DATA;

inline std::filesystem::path test_private_key() {
  return kUpdateTestData / "update-test-key.pem";
}

// The public key setting, as the build takes it.
inline std::string test_key_setting() {
  std::string key = read_file(kUpdateTestData / "update-test-key.pub");
  while (!key.empty() && key.back() == '\n') key.pop_back();
  return key;
}

// Standard base64 with padding, by OpenSSL (independent of the updater's decoder).
inline std::string base64_of(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

}  // namespace velmo::testing
