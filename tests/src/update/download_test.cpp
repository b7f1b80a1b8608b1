/*
 * Takes an update download through its life on a real file system: begin, append chunks, check the
 * signature, and restore after a failed start. The calls share one `UpdateSlot`, which remembers
 * the file begun, its announced total and the bytes received. Many tests change the folder or file
 * between two calls, because the code must notice that the file is no longer the one it began.
 * Failures are compared by exact text, and the slot or the file is often read afterwards to show
 * that a refusal changed nothing.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "sign/update_signer.h"
#include "support/child_test_support.h"
#include "support/update_test_key.h"
#include "main/update/download.h"

namespace {

using namespace velmo::update;
using velmo::update::UpdateSlot;
using namespace velmo::testing;

// Each test gets its own temporary folder and a fresh slot with no download in it.
class UpdateDownload : public ::testing::Test {
 protected:
  // `nested` does not exist at first, so the first begin has to create the parent folder too.
  std::filesystem::path dir() const { return tmp_ / "nested" / "velmo-update"; }
  // A failure is recorded but does not stop the test; the caller then gets an empty path.
  std::filesystem::path begin(const std::string& name, std::uint64_t total = 0) {
    auto path = begin_download(slot_, name, total, dir());
    EXPECT_TRUE(path) << path.error();
    return path ? *path : std::filesystem::path();
  }
  // The assertion leaves only this helper, so the calling test goes on after a failed chunk.
  void send(const std::string& bytes) {
    auto progress = append_chunk(slot_, base64_of(bytes));
    ASSERT_TRUE(progress) << progress.error();
  }
  // Works on files beside the download folder, so signing never touches the download under test.
  // The result is the installer followed by its signature trailer.
  std::string signed_bytes(const std::string& installer) {
    write_file(tmp_ / "in", installer);
    auto s = velmo::signer::sign_installer(test_private_key(), tmp_ / "in", tmp_ / "out");
    EXPECT_TRUE(s) << s.error();
    return read_file(tmp_ / "out");
  }
  // Not a pure query: when the check succeeds it also cuts the trailer off the file.
  std::string check_error() {
    auto r = check_download(slot_, test_key_setting());
    return r ? "<ok>" : r.error();
  }

  TempDir tmp_;
  UpdateSlot slot_;
};

// Private whatever the umask, also when the umask would take bits the chunks need.
TEST_F(UpdateDownload, BeginCreatesAPrivateFolderAndEmptyFile) {
  // 0277 would take the owner's write bit from the new folder and file, and 000 would leave any
  // wide mode as it was requested.
  for (const mode_t mask : {022, 002, 000, 0277}) {
    SCOPED_TRACE(mask);
    // Each mask must act on a newly created folder, not on the one from the round before.
    std::filesystem::remove_all(tmp_ / "nested");
    const mode_t old = ::umask(mask);
    const auto path = begin("C:\\Users\\me\\Velmo Setup.EXE", 3000);
    ::umask(old);
    // Only the last part of the Windows path is kept, and its space is dropped.
    EXPECT_EQ(path, dir() / "VelmoSetup.EXE");
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::lstat(dir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    const auto d = slot_.snapshot();
    EXPECT_EQ(d.path, path);
    EXPECT_EQ(d.total, 3000u);
    EXPECT_EQ(d.received, 0u);
  }
}

TEST_F(UpdateDownload, BeginAgainTruncatesOrStartsANewFile) {
  const auto first = begin("a.deb", 10);
  send("0123456789");
  // The same name gives the same path, but the file is emptied and both counters start again at
  // zero.
  EXPECT_EQ(begin("a.deb"), first);
  EXPECT_EQ(read_file(first), "");
  EXPECT_EQ(slot_.snapshot().received, 0u);
  EXPECT_EQ(slot_.snapshot().total, 0u);
  send("abc");
  const auto second = begin("b.deb", 7);
  // Beginning under another name leaves the earlier file and its bytes in place.
  EXPECT_EQ(read_file(first), "abc");
  EXPECT_EQ(slot_.snapshot().path, second);
  EXPECT_EQ(slot_.snapshot().total, 7u);
}

TEST_F(UpdateDownload, FailedBeginLeavesTheSlot) {
  const auto path = begin("kept.deb", 5);
  // The three cases fail on the installer kind, on the name, and on creating the folder. The last
  // one has a regular file where a parent folder is needed.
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
    // The earlier download stays current, so it could still be continued.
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
  // The percentage is rounded: 1 of 200 bytes is 0.5 and gives 1. Further down, 199 of 200 is 99.5
  // and gives 100, so 100 does not prove that the download is complete.
  EXPECT_EQ(p->percent, 1);
  // An empty chunk is valid and changes nothing, which makes it a way to read the progress.
  auto empty = append_chunk(slot_, "");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->received, 1u);
  EXPECT_EQ(append_chunk(slot_, "TW-u").error(), "bad base64");
  EXPECT_EQ(slot_.snapshot().received, 1u);
  send(std::string(198, 'z'));
  EXPECT_EQ(append_chunk(slot_, "").value().percent, 100);
  EXPECT_EQ(read_file(path), std::string(1, '\0') + std::string(198, 'z'));

  std::filesystem::remove(path);
  // Appending opens the existing file and does not create a missing one; the count stays as it
  // was.
  EXPECT_EQ(append_chunk(slot_, "TWFu").error(), "No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(slot_.snapshot().received, 199u);
}

// A folder of this user is made private; a name that is not a folder of this user is left as it
// is and a fresh private folder beside it takes the download.
TEST_F(UpdateDownload, FolderIsMadePrivateOrReplaced) {
  const auto outside = tmp_ / "outside";
  std::filesystem::create_directories(outside);
  struct Case {
    std::string name;
    std::function<void(const std::filesystem::path&)> make;
    bool replaced;
  };
  // Returns a function that outlives this call, so `mode` is captured by value. The mode is set by
  // `chmod` because `mkdir` would apply the umask to it.
  const auto folder_of_mode = [](mode_t mode) {
    return [mode](const std::filesystem::path& p) {
      ::mkdir(p.c_str(), 0700);
      ::chmod(p.c_str(), mode);
    };
  };
  const Case cases[] = {
      {"ours, open to all", folder_of_mode(0777), false},
      {"ours, group-writable", folder_of_mode(0770), false},
      {"ours, read-only", folder_of_mode(0500), false},
      {"a link to a folder of ours",
       [&](const auto& p) { std::filesystem::create_directory_symlink(outside, p); }, true},
      {"a file", [](const auto& p) { write_file(p, "x"); }, true},
      {"another user's",
       [](const auto& p) {
         ::mkdir(p.c_str(), 0700);
         // Giving the folder away needs root. For an ordinary user it remains their own, so this
         // case then expects no replacement.
         if (::geteuid() == 0) (void)::chown(p.c_str(), 4242, 4242);
       },
       ::geteuid() == 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto given = tmp_ / "t" / "velmo-update";
    std::filesystem::remove_all(tmp_ / "t");
    std::filesystem::create_directories(tmp_ / "t");
    c.make(given);
    struct stat before {};
    ASSERT_EQ(::lstat(given.c_str(), &before), 0);

    auto path = begin_download(slot_, "a.deb", 0, given);
    ASSERT_TRUE(path) << path.error();
    struct stat st {};
    ASSERT_EQ(::lstat(path->parent_path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    if (!c.replaced) {
      EXPECT_EQ(path->parent_path(), given);
      continue;
    }
    // The replacement sits beside the given name: that name, a dash and six more characters, hence
    // the 7 below.
    EXPECT_EQ(path->parent_path().string().rfind(given.string() + "-", 0), 0u) << *path;
    EXPECT_EQ(path->parent_path().string().size(), given.string().size() + 7);
    struct stat after {};
    ASSERT_EQ(::lstat(given.c_str(), &after), 0);  // left as it was
    // The same inode, mode and owner show that the unsuitable entry was neither replaced nor
    // changed.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
  }
  // The linked folder must not have received the download.
  EXPECT_TRUE(std::filesystem::is_empty(outside));
}

// A link or a second name planted under the installer's name is removed, never followed.
TEST_F(UpdateDownload, PlantedNamesAreNotFollowed) {
  const auto target = tmp_ / "target";
  const auto plant = dir() / "a.AppImage";
  // Opening the fifo for writing in the ordinary way could block until a reader came, so it has to
  // be removed first.
  struct Case {
    std::string name;
    std::function<void()> make;
  } cases[] = {
      {"symlink", [&] { std::filesystem::create_symlink(target, plant); }},
      {"hard link", [&] { std::filesystem::create_hard_link(target, plant); }},
      {"fifo", [&] { ::mkfifo(plant.c_str(), 0666); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rewritten in each round, so damage done through one kind of link cannot carry over to the
    // next.
    write_file(target, "outside", 0644);
    begin("first.deb");  // makes the folder
    // From the second round on, the file of the previous round still has this name and would make
    // `make` fail.
    std::filesystem::remove(plant);
    c.make();
    const auto path = begin("a.AppImage");
    send("installer");
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // One link means the installer is a new file and no longer shares its data with `target`.
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(read_file(path), "installer");
    EXPECT_EQ(read_file(target), "outside");
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
  }
}

// What chunks and the check work on is the file begun, reached through the folder begun.
TEST_F(UpdateDownload, ChunksAndCheckRefuseAnotherFile) {
  const auto target = tmp_ / "target";
  const auto path = begin("a.AppImage");
  send("abc");
  // The second case has the same bytes and size as the real download, so it is the identity of the
  // file that decides, not its content.
  struct Case {
    std::string name;
    std::function<void()> make;
    std::string chunk_error;
  } cases[] = {
      {"symlink", [&] { std::filesystem::create_symlink(target, path); },
       "Too many levels of symbolic links"},
      {"another file", [&] { write_file(path, "abc"); }, "download file was replaced"},
  };
  write_file(target, "abc", 0644);
  const auto kept = tmp_ / "kept";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Renaming keeps the inode, so after it is moved back the original is accepted again.
    std::filesystem::rename(path, kept);
    c.make();
    EXPECT_EQ(append_chunk(slot_, "TWFu").error(), c.chunk_error);
    EXPECT_EQ(check_error(), "incomplete download");
    std::filesystem::remove(path);
    std::filesystem::rename(kept, path);
  }
  // Even the right file is refused while it has a second name, through which it could be changed
  // from elsewhere.
  std::filesystem::create_hard_link(path, tmp_ / "second-name");
  EXPECT_EQ(append_chunk(slot_, "TWFu").error(), "download file was replaced");
  EXPECT_EQ(check_error(), "incomplete download");
  std::filesystem::remove(tmp_ / "second-name");
  EXPECT_EQ(read_file(target), "abc");
  EXPECT_EQ(slot_.snapshot().received, 3u);
  // With the extra name gone the same download goes on; the refusals did not end it.
  send("d");

  // The folder renamed away and another put in its place: the download stays in the first.
  const auto moved = tmp_ / "moved";
  std::filesystem::rename(dir(), moved);
  std::filesystem::create_directories(dir());
  write_file(path, "abcd", 0600);
  send("e");
  // The chunk follows the folder that was begun, not its path: the moved file grows to five bytes
  // and the one now at the old path keeps four.
  EXPECT_EQ(read_file(moved / "a.AppImage"), "abcde");
  EXPECT_EQ(read_file(path), "abcd");
}

TEST_F(UpdateDownload, CheckRefusesAFolderOpenedToOthers) {
  const std::string signed_installer = signed_bytes("#!/bin/sh\n");
  const auto path = begin("a.AppImage");
  send(signed_installer);
  // Write permission for the group or for others is enough for a refusal, while 0755 below, which
  // lets them only read and enter, passes.
  for (const mode_t mode : {0777, 0720, 0702}) {
    ::chmod(dir().c_str(), mode);
    EXPECT_EQ(check_error(), "download directory is not private to this user") << mode;
  }
  ::chmod(dir().c_str(), 0755);
  EXPECT_EQ(check_error(), "<ok>");
  // The trailer is gone only because the last check passed; the refusals before it had to leave it
  // in place.
  EXPECT_EQ(read_file(path), "#!/bin/sh\n");
}

TEST_F(UpdateDownload, FailedWriteLeavesTheCount) {
  begin("x.deb");
  send("abc");
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  // The file already holds 3 bytes, so the next write fails at once. Only the soft limit is
  // lowered, which lets the process raise it again.
  small.rlim_cur = 3;
  // The default action of this signal ends the process; when it is ignored, the write returns an
  // error instead.
  auto* old_handler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit applies to the whole process, so it is restored before the assertions, which may
  // write output themselves.
  auto full = append_chunk(slot_, "TWFu");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, old_handler);
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error(), "File too large");
  EXPECT_EQ(slot_.snapshot().received, 3u);
}

TEST_F(UpdateDownload, CheckRefusesIncompleteOrUnsignedDownloads) {
  EXPECT_EQ(check_error(), "no download in progress");
  const auto path = begin("a.AppImage");
  EXPECT_EQ(check_error(), "incomplete download");  // zero bytes, nothing sent
  send("abc");
  // The slot counted 3 bytes and the file now has 4; a difference in either direction is reported
  // as incomplete.
  write_file(path, "abcd");  // grown behind the updater's back
  EXPECT_EQ(check_error(), "incomplete download");
  std::filesystem::remove(path);
  EXPECT_EQ(check_error(), "incomplete download");
  begin("a.AppImage");
  send("abc");
  std::filesystem::remove_all(dir());  // the whole folder gone
  EXPECT_EQ(check_error(), "incomplete download");

  const std::string good = signed_bytes("#!/bin/sh\necho hi\n");
  // Announces one byte more than is sent. The file agrees with the count, so only the comparison
  // with the total can fail.
  begin("b.AppImage", good.size() + 1);
  send(good);
  EXPECT_EQ(check_error(), "size mismatch");
  // A total of zero means that no size was announced, so the check goes on to the signature.
  begin("b.AppImage");
  send(good.substr(0, good.size() - 80));
  EXPECT_EQ(check_error(), "update signature missing");
  begin("b.AppImage");
  std::string tampered = good;
  // Changes one byte of the installer and leaves length and trailer alone, so the trailer is found
  // but does not match.
  tampered[3] = 'X';
  send(tampered);
  EXPECT_EQ(check_error(), "update signature invalid");
  EXPECT_EQ(read_file(dir() / "b.AppImage"), tampered);  // nothing cut on a failure

  begin("b.AppImage", good.size());
  send(good);
  // This download is complete and correctly signed, so only the key setting can cause the refusal.
  auto no_key = check_download(slot_, "");
  ASSERT_FALSE(no_key);
  EXPECT_EQ(no_key.error(), "update key not configured");
  EXPECT_EQ(read_file(dir() / "b.AppImage"), good);
}

TEST_F(UpdateDownload, CheckCutsTheTrailerOffASignedDownload) {
  const std::string installer = "#!/bin/sh\necho hi\n";
  const std::string good = signed_bytes(installer);
  const auto path = begin("velmo.AppImage", good.size());
  // Split in two to show that the signature covers the joined file and does not depend on the
  // chunks.
  send(good.substr(0, 10));
  send(good.substr(10));
  auto checked = check_download(slot_, test_key_setting());
  ASSERT_TRUE(checked) << checked.error();
  EXPECT_EQ(checked->path, path);
  EXPECT_EQ(read_file(path), installer);
  // The count still includes the trailer, so from here on it is larger than the file.
  EXPECT_EQ(slot_.snapshot().received, good.size());  // the slot is not changed

  // The descriptor to start is the checked file itself, read-only and the only one open on it.
  struct stat by_fd {
  }, by_path{};
  ASSERT_EQ(::fstat(checked->file.get(), &by_fd), 0);
  ASSERT_EQ(::lstat(path.c_str(), &by_path), 0);
  // The same inode shows that the descriptor and the path lead to one file.
  EXPECT_EQ(by_fd.st_ino, by_path.st_ino);
  EXPECT_EQ(by_fd.st_size, static_cast<off_t>(installer.size()));
  // Linux refuses to execute a file that is open for writing, so a writable descriptor would make
  // the start fail.
  EXPECT_EQ(::fcntl(checked->file.get(), F_GETFL) & O_ACCMODE, O_RDONLY);
  EXPECT_EQ(::fcntl(checked->file.get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);

  // A start that failed puts the download back: it checks again as before.
  ::fchmod(checked->file.get(), 0755);
  // Puts the trailer back and returns the mode from 0755 to 0600. Without the trailer the file
  // would be shorter than the received count and the next check would call it incomplete.
  restore_download(*checked);
  EXPECT_EQ(read_file(path), good);
  ASSERT_EQ(::lstat(path.c_str(), &by_path), 0);
  EXPECT_EQ(by_path.st_mode & 07777, 0600u);
  EXPECT_EQ(check_error(), "<ok>");
}

}  // namespace
