// The sign-in directory and its two files when someone else has been at them first: another
// user who made the predictable directory in /tmp, or links, FIFOs and oversized files in the
// places of the lock and the marker. Real directories, real owners (as root), real FIFOs.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "files.h"
#include "scratch_dir.h"
#include "shared-signin/device_lock.h"
#include "shared-signin/marker.h"
#include "shared-signin/signin_dir.h"

namespace velmo::signin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::set_age;
using testing::slurp;
using testing::spit;

constexpr uid_t kOtherUser = 65534;

// Runs `body` in a child that is killed when it takes longer than 5 s (a read that blocks would
// hang the test otherwise). The child's exit code, or -1 when it was killed.
int within_five_seconds(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    alarm(5);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SigninDirRefusal, ADirectoryOthersCanChangeIsNotUsed) {
  struct Case {
    const char* name;
    mode_t mode;
    bool other_owner;  // made by another user (needs root to arrange)
    bool lock;         // the lock is taken (and the directory is then 0700)
    bool marker;       // the marker is read and written
  };
  const Case cases[] = {
      {"own 0700", 0700, false, true, true},
      {"own 0755", 0755, false, true, true},
      // This user's own directory is made private when the lock is taken, as it always was;
      // until then it is not trusted, and neither reader nor writer changes its mode.
      {"own 0777", 0777, false, true, false},
      {"own 0770", 0770, false, true, false},
      {"own 0702", 0702, false, true, false},
      {"another user's 0700", 0700, true, false, false},
      {"another user's 0777", 0777, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.other_owner && geteuid() != 0) continue;  // only root can give a directory away
    testing::ScratchDir scratch;
    const fs::path dir = scratch.path() / "velmo-signin-0";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    spit(dir / "signed-out-at", "123\n");
    if (c.other_owner) {
      ASSERT_EQ(chown(dir.c_str(), kOtherUser, kOtherUser), 0);
      ASSERT_EQ(chown((dir / "signed-out-at").c_str(), kOtherUser, kOtherUser), 0);
    }
    ASSERT_EQ(chmod(dir.c_str(), c.mode), 0);

    EXPECT_EQ(read_signed_out_at(dir), c.marker ? 123 : 0);
    write_signed_out_at(dir);
    EXPECT_EQ(slurp(dir / "signed-out-at") == "123\n", !c.marker);

    auto lock = acquire_device_lock(dir, 0s);
    EXPECT_EQ(lock.ok(), c.lock);
    if (lock) {
      EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
    } else {
      ASSERT_TRUE(lock.error().text) << "refused like a directory that cannot be made";
      EXPECT_FALSE(fs::exists(dir / "device.lock"));
    }
  }
}

TEST(SigninDirRefusal, AnotherUsersDirectoryWithALinkedMarkerLeavesTheLinkedFileAlone) {
  // Another user made the directory first, open to all, with the marker linked to one of this
  // user's files: the sign-out everywhere of this user must not write through it.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a directory of another user";
  testing::ScratchDir scratch;
  const fs::path victim = scratch.path() / "victim";
  spit(victim, "precious\n");
  const fs::path dir = scratch.path() / "velmo-signin-0";
  ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
  ASSERT_EQ(symlink(victim.c_str(), (dir / "signed-out-at").c_str()), 0);
  ASSERT_EQ(lchown((dir / "signed-out-at").c_str(), kOtherUser, kOtherUser), 0);
  ASSERT_EQ(chown(dir.c_str(), kOtherUser, kOtherUser), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);

  auto lock = acquire_device_lock(dir, 0s);
  ASSERT_FALSE(lock);
  EXPECT_TRUE(lock.error().text);
  write_signed_out_at(dir);
  EXPECT_EQ(read_signed_out_at(dir), 0);
  EXPECT_EQ(slurp(victim), "precious\n");
  EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::all) << "not changed";
}

TEST(SigninDirRefusal, ALinkInTheDirectorysPlaceIsRefused) {
  testing::ScratchDir scratch;
  const fs::path real = scratch.path() / "real";
  ASSERT_EQ(mkdir(real.c_str(), 0755), 0);
  spit(real / "signed-out-at", "77\n");
  const fs::path link = scratch.path() / "velmo-signin-0";
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);

  auto lock = acquire_device_lock(link, 0s);
  ASSERT_FALSE(lock);
  EXPECT_TRUE(lock.error().text);
  EXPECT_EQ(read_signed_out_at(link), 0);
  write_signed_out_at(link);
  EXPECT_EQ(slurp(real / "signed-out-at"), "77\n");
  EXPECT_FALSE(fs::exists(real / "device.lock"));
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                fs::perms::others_read | fs::perms::others_exec)
      << "the linked directory's mode is not changed";
}

TEST(SignedOutAtFiles, OnlyABoundedRegularFileIsTheMarker) {
  testing::ScratchDir scratch;
  const fs::path dir = scratch.path();
  const fs::path marker = dir / "signed-out-at";

  // A link to another file: neither read nor written through.
  const fs::path target = dir / "elsewhere";
  spit(target, "555\n");
  ASSERT_EQ(symlink(target.c_str(), marker.c_str()), 0);
  EXPECT_EQ(read_signed_out_at(dir), 0);
  write_signed_out_at(dir);
  EXPECT_EQ(slurp(target), "555\n");
  EXPECT_TRUE(fs::is_symlink(marker));
  fs::remove(marker);

  // A FIFO, with nobody at the other end: reading and writing return at once, nothing blocks.
  ASSERT_EQ(mkfifo(marker.c_str(), 0600), 0);
  EXPECT_EQ(within_five_seconds([&] { return read_signed_out_at(dir) == 0 ? 0 : 1; }), 0);
  EXPECT_EQ(within_five_seconds([&] {
              write_signed_out_at(dir);
              return 0;
            }),
            0);
  // and with a writer that holds it open without writing
  pid_t writer = fork();
  if (writer == 0) {
    int fd = open(marker.c_str(), O_WRONLY);
    pause();
    _exit(fd < 0);
  }
  EXPECT_EQ(within_five_seconds([&] { return read_signed_out_at(dir) == 0 ? 0 : 1; }), 0);
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
  EXPECT_TRUE(fs::is_fifo(marker));
  fs::remove(marker);

  // Size: a number padded with blanks reads up to 4096 bytes, and a longer file not at all.
  spit(marker, "42" + std::string(4093, ' ') + "\n");
  EXPECT_EQ(read_signed_out_at(dir), 42);
  spit(marker, "42" + std::string(4094, ' ') + "\n");
  EXPECT_EQ(read_signed_out_at(dir), 0);
  spit(marker, std::string(1 << 20, '7'));
  EXPECT_EQ(read_signed_out_at(dir), 0);
}

TEST(DeviceLockFiles, ALinkInTheLockFilesPlaceIsNeverFollowed) {
  testing::ScratchDir scratch;
  const fs::path dir = scratch.path();
  const fs::path file = dir / "device.lock";
  const fs::path target = dir / "target";

  // A fresh link, dangling: a live lock of someone else; nothing is created at its target.
  ASSERT_EQ(symlink(target.c_str(), file.c_str()), 0);
  auto busy = acquire_device_lock(dir, 0s);
  ASSERT_FALSE(busy);
  EXPECT_FALSE(busy.error().text);
  EXPECT_FALSE(fs::exists(target));

  // A stale link to a file: the link itself is removed and replaced; its target stays.
  spit(target, "keep\n");
  set_age(file, 30s, AT_SYMLINK_NOFOLLOW);
  auto lock = acquire_device_lock(dir, 0s);
  ASSERT_TRUE(lock);
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(slurp(file), std::to_string(getpid()) + "\n");
  EXPECT_EQ(slurp(target), "keep\n");
}

}  // namespace
}  // namespace velmo::signin
