#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "sign/update_signer.h"
#include "support/child_test_support.h"
#include "support/update_test_key.h"
#include "update_download.h"

namespace {

using namespace velmo::update;
using velmo::UpdateSlot;
using namespace velmo::testing;

class UpdateDownload : public ::testing::Test {
 protected:
  std::filesystem::path dir() const { return tmp_ / "nested" / "velmo-update"; }
  std::filesystem::path begin(const std::string& name, std::uint64_t total = 0) {
    auto path = begin_download(slot_, name, total, dir());
    EXPECT_TRUE(path) << path.error();
    return path ? *path : std::filesystem::path();
  }
  void send(const std::string& bytes) {
    auto progress = append_chunk(slot_, base64_of(bytes));
    ASSERT_TRUE(progress) << progress.error();
  }
  std::string signed_bytes(const std::string& installer) {
    write_file(tmp_ / "in", installer);
    auto s = velmo::signer::sign_installer(test_private_key(), tmp_ / "in", tmp_ / "out");
    EXPECT_TRUE(s) << s.error();
    return read_file(tmp_ / "out");
  }
  std::string check_error() {
    auto r = check_download(slot_, test_key_setting());
    return r ? "<ok>" : r.error();
  }

  TempDir tmp_;
  UpdateSlot slot_;
};

TEST_F(UpdateDownload, BeginCreatesAnEmptyFileWithModes) {
  const mode_t old = ::umask(022);
  const auto path = begin("C:\\Users\\me\\Velmo Setup.EXE", 3000);
  ::umask(old);
  EXPECT_EQ(path, dir() / "VelmoSetup.EXE");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ASSERT_EQ(::stat(dir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  const auto d = slot_.snapshot();
  EXPECT_EQ(d.path, path);
  EXPECT_EQ(d.total, 3000u);
  EXPECT_EQ(d.received, 0u);
}

TEST_F(UpdateDownload, BeginAgainTruncatesOrStartsANewFile) {
  const auto first = begin("a.deb", 10);
  send("0123456789");
  EXPECT_EQ(begin("a.deb"), first);
  EXPECT_EQ(read_file(first), "");
  EXPECT_EQ(slot_.snapshot().received, 0u);
  EXPECT_EQ(slot_.snapshot().total, 0u);
  send("abc");
  const auto second = begin("b.deb", 7);
  EXPECT_EQ(read_file(first), "abc");
  EXPECT_EQ(slot_.snapshot().path, second);
  EXPECT_EQ(slot_.snapshot().total, 7u);
}

TEST_F(UpdateDownload, FailedBeginLeavesTheSlot) {
  const auto path = begin("kept.deb", 5);
  struct Case {
    std::string name;
    std::filesystem::path dir;
    std::string error;
  } cases[] = {
      {".deb", dir(), "unsupported installer kind"},
      {"x/", dir(), "bad installer name"},
      {"ok.deb", tmp_ / "file-not-dir" / "sub", "Not a directory"},
  };
  write_file(tmp_ / "file-not-dir", "");
  for (const auto& c : cases) {
    auto r = begin_download(slot_, c.name, 1, c.dir);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(slot_.snapshot().path, path);
    EXPECT_EQ(slot_.snapshot().total, 5u);
  }
}

TEST_F(UpdateDownload, ChunksAppendAndReportProgress) {
  EXPECT_EQ(append_chunk(slot_, "TWFu").error(), "no download in progress");
  const auto path = begin("x.AppImage", 200);
  auto p = append_chunk(slot_, "AA==");  // one byte
  ASSERT_TRUE(p);
  EXPECT_EQ(p->received, 1u);
  EXPECT_EQ(p->total, 200u);
  EXPECT_EQ(p->percent, 1);
  auto empty = append_chunk(slot_, "");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->received, 1u);
  EXPECT_EQ(append_chunk(slot_, "TW-u").error(), "bad base64");
  EXPECT_EQ(slot_.snapshot().received, 1u);
  send(std::string(198, 'z'));
  EXPECT_EQ(append_chunk(slot_, "").value().percent, 100);
  EXPECT_EQ(read_file(path), std::string(1, '\0') + std::string(198, 'z'));

  std::filesystem::remove(path);
  EXPECT_EQ(append_chunk(slot_, "TWFu").error(), "No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(slot_.snapshot().received, 199u);
}

TEST_F(UpdateDownload, RefusesADirectoryOthersControl) {
  const auto shared = tmp_ / "shared";
  std::filesystem::create_directories(shared);
  ::chmod(shared.c_str(), 0777);
  const auto link = tmp_ / "link";
  std::filesystem::create_directory_symlink(tmp_ / "nested", link);
  std::filesystem::create_directories(tmp_ / "nested");
  for (const auto& dir : {shared, link}) {
    auto r = begin_download(slot_, "a.deb", 0, dir);
    ASSERT_FALSE(r) << dir;
    EXPECT_EQ(r.error(), "download directory is not private to this user");
  }
  EXPECT_FALSE(slot_.snapshot().path);
  EXPECT_FALSE(std::filesystem::exists(shared / "a.deb"));

  // Made open to everybody after the download began: nothing is checked or started there.
  const std::string signed_installer = signed_bytes("#!/bin/sh\n");
  const auto path = begin("a.AppImage");
  send(signed_installer);
  ::chmod(dir().c_str(), 0777);
  EXPECT_EQ(check_error(), "download directory is not private to this user");
  ::chmod(dir().c_str(), 0755);
  EXPECT_EQ(check_error(), "<ok>");
  EXPECT_EQ(read_file(path), "#!/bin/sh\n");
}

TEST_F(UpdateDownload, FailedWriteLeavesTheCount) {
  begin("x.deb");
  send("abc");
  slot_.with_lock([](velmo::UpdateDownload& d) { d.path = "/dev/full"; });
  auto full = append_chunk(slot_, "TWFu");
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error(), "No space left on device");
  EXPECT_EQ(slot_.snapshot().received, 3u);
}

TEST_F(UpdateDownload, CheckRefusesIncompleteOrUnsignedDownloads) {
  EXPECT_EQ(check_error(), "no download in progress");
  const auto path = begin("a.AppImage");
  EXPECT_EQ(check_error(), "incomplete download");  // zero bytes, nothing sent
  send("abc");
  write_file(path, "abcd");  // grown behind the updater's back
  EXPECT_EQ(check_error(), "incomplete download");
  std::filesystem::remove(path);
  EXPECT_EQ(check_error(), "incomplete download");

  const std::string good = signed_bytes("#!/bin/sh\necho hi\n");
  begin("b.AppImage", good.size() + 1);
  send(good);
  EXPECT_EQ(check_error(), "size mismatch");
  begin("b.AppImage");
  send(good.substr(0, good.size() - 80));
  EXPECT_EQ(check_error(), "update signature missing");
  begin("b.AppImage");
  std::string tampered = good;
  tampered[3] = 'X';
  send(tampered);
  EXPECT_EQ(check_error(), "update signature invalid");
  EXPECT_EQ(read_file(dir() / "b.AppImage"), tampered);  // nothing cut on a failure

  begin("b.AppImage", good.size());
  send(good);
  auto no_key = check_download(slot_, "");
  ASSERT_FALSE(no_key);
  EXPECT_EQ(no_key.error(), "update key not configured");
  EXPECT_EQ(read_file(dir() / "b.AppImage"), good);
}

TEST_F(UpdateDownload, CheckCutsTheTrailerOffASignedDownload) {
  const std::string installer = "#!/bin/sh\necho hi\n";
  const std::string good = signed_bytes(installer);
  const auto path = begin("velmo.AppImage", good.size());
  send(good.substr(0, 10));
  send(good.substr(10));
  auto checked = check_download(slot_, test_key_setting());
  ASSERT_TRUE(checked) << checked.error();
  EXPECT_EQ(checked->path, path);
  EXPECT_EQ(read_file(path), installer);
  EXPECT_EQ(slot_.snapshot().received, good.size());  // the slot is not changed

  // A start that failed puts the trailer back: the download checks again as before.
  restore_trailer(*checked);
  EXPECT_EQ(read_file(path), good);
  EXPECT_EQ(check_error(), "<ok>");
}

}  // namespace
