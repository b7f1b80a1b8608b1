// A fresh directory under the test's temporary directory, removed afterwards.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace velmo::signin::testing {

// Makes a uniquely named directory with mkdtemp and deletes it with its contents on destruction,
// first restoring owner permissions so that a test that took them away does not block the removal.
class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "signin-test-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~ScratchDir() {
    // With an error code these calls report failure without throwing, which a destructor must not
    // do.
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace velmo::signin::testing
