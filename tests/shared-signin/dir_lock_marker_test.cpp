// The sign-in directory, the device lock and the sign-out marker, on real files.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "device_lock_age.h"
#include "env_guard.h"
#include "files.h"
#include "scratch_dir.h"
#include "shared-signin/device_lock.h"
#include "shared-signin/marker.h"
#include "shared-signin/record.h"
#include "shared-signin/signin_dir.h"

namespace velmo::signin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using testing::set_age;
using testing::slurp;
using testing::spit;

TEST(SigninDir, FollowsTheEnvironment) {
  struct Case {
    std::optional<std::string> dir, runtime, tmp, home;
    std::string expected;
  };
  // The rows show the order of choice: a non-empty VELMO_SIGNIN_DIR is used as it stands, even
  // relative or not UTF-8; then a non-empty XDG_RUNTIME_DIR; then TMPDIR, or /tmp when that is
  // unset. An empty TMPDIR is kept and gives a relative path. The suffix is home_hash of HOME as
  // eight hex digits, zero-padded, and a HOME that is unset or not UTF-8 hashes like an empty one.
  const Case cases[] = {
      {"/x/y", "/run", "/t", "/home/user", "/x/y"},
      {"rel\xFF", "/run", "/t", "/home/user", "rel\xFF"},
      {"", "/run", "/t", "/home/user", "/run/velmo-signin-09ba673d"},
      {std::nullopt, "/run", "/t", std::nullopt, "/run/velmo-signin-84222325"},
      {std::nullopt, "", "/t", "/home/\xFF", "/t/velmo-signin-84222325"},
      {std::nullopt, "", std::nullopt, "/home/user", "/tmp/velmo-signin-09ba673d"},
      {std::nullopt, std::nullopt, "", "/home/user", "velmo-signin-09ba673d"},
  };
  for (const auto& c : cases) {
    testing::EnvGuard env;
    env.set("VELMO_SIGNIN_DIR", c.dir);
    env.set("XDG_RUNTIME_DIR", c.runtime);
    env.set("TMPDIR", c.tmp);
    env.set("HOME", c.home);
    EXPECT_EQ(signin_dir().string(), c.expected);
  }
  EXPECT_EQ(home_hash(""), 0x84222325u);
  EXPECT_EQ(home_hash("/home/user"), 0x09ba673du);
}

TEST(DeviceLock, TakesHoldsAndReleasesTheFile) {
  testing::ScratchDir scratch;
  const fs::path dir = scratch.path() / "a" / "b";
  auto lock = acquire_device_lock(dir, 0s);
  ASSERT_TRUE(lock);
  const fs::path file = dir / "device.lock";
  EXPECT_EQ(lock->path, file);
  EXPECT_TRUE(lock->held);
  EXPECT_EQ(slurp(file), std::to_string(getpid()) + "\n");
  EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
  int fd = open(file.c_str(), O_RDONLY);
  EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);  // our own plain open; the lock's fd is closed
  close(fd);

  // A second taker waits and fails without text; the holder's release frees it.
  auto second = acquire_device_lock(dir, 0s);
  ASSERT_FALSE(second);
  // An error without text means that the lock stayed busy until the timeout. Text is kept for a
  // directory or file that could not be made, where waiting would not help.
  EXPECT_FALSE(second.error().text);

  lock->release();
  EXPECT_FALSE(lock->held);
  EXPECT_FALSE(fs::exists(file));
  spit(file, "someone else's\n");  // a second release must not touch a new holder's file
  lock->release();
  EXPECT_TRUE(fs::exists(file));
}

TEST(DeviceLock, ReleaseRemovesOnlyTheFileItCreated) {
  // A holder held up for longer than the stale age (stopped, say) finds on its release that a
  // taker has replaced its file: that file belongs to the new holder and stays.
  testing::ScratchDir scratch;
  const fs::path file = scratch.path() / "device.lock";
  for (bool by_destructor : {false, true}) {
    std::optional<DeviceLock> lock;
    {
      auto taken = acquire_device_lock(scratch.path(), 0s);
      ASSERT_TRUE(taken);
      // The guard lives in an optional so that reset() can run its destructor at a chosen moment.
      // The move leaves `taken` without the lock, so the end of this block releases nothing.
      lock.emplace(std::move(*taken));
    }
    ASSERT_EQ(unlink(file.c_str()), 0);
    spit(file, "4242\n");
    if (by_destructor) {
      lock.reset();
    } else {
      lock->release();
    }
    EXPECT_EQ(slurp(file), "4242\n");
    // Without this the second pass would find a fresh lock file and fail to take the lock with its
    // zero timeout.
    ASSERT_EQ(unlink(file.c_str()), 0);
  }
}

TEST(DeviceLock, ThreadsTakeTurns) {
  testing::ScratchDir scratch;
  std::atomic<int> inside{0}, overlaps{0}, takes{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int r = 0; r < 25; ++r) {
        auto lock = acquire_device_lock(scratch.path(), 10s);
        // A failed take is skipped here but not lost: the final count would fall short of 8 * 25 =
        // 200.
        if (!lock) continue;
        // fetch_add returns the count from before this thread came in, so anything but 0 means
        // that another thread was still inside.
        if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
        takes.fetch_add(1);
        std::this_thread::sleep_for(200us);
        // The count drops before the lock is released at the end of the iteration. The other way
        // round, the next holder could enter first and be counted as an overlap.
        inside.fetch_sub(1);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(takes.load(), 8 * 25);
}

// A peer that knows only the plain protocol: exclusive creation, and removal of a file whose time
// lies more than 20 s back. Polls for `span`; true when it ever got the lock.
bool plain_peer_gets_lock(const fs::path& dir, std::chrono::seconds span) {
  const fs::path file = dir / "device.lock";
  const auto end = Clock::now() + span;
  while (Clock::now() < end) {
    // O_EXCL makes the creation fail when the name exists, so of several takers just one succeeds.
    // On success the empty file stays behind, since callers ask only whether the lock could be
    // had.
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      return true;
    }
    struct stat st {};
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (stat(file.c_str(), &st) == 0 && detail::lock_age_is_stale(now, st.st_mtim)) {
      unlink(file.c_str());
      continue;
    }
    std::this_thread::sleep_for(40ms);
  }
  return false;
}

TEST(DeviceLock, AHeldLockStaysFreshPastTheStaleAgeForEveryTaker) {
  // The start-up hand-off may hold the lock across two requests of up to 16 s each.
  testing::ScratchDir scratch;
  const fs::path file = scratch.path() / "device.lock";
  auto lock = acquire_device_lock(scratch.path(), 0s);
  ASSERT_TRUE(lock);
  pid_t peer = fork();
  ASSERT_GE(peer, 0);
  // The span runs 3 s past the stale age, so a lock that was not renewed would be taken before the
  // end. _exit skips destructors: the child has its own copy of `lock`, which must not release the
  // parent's file.
  if (peer == 0) _exit(plain_peer_gets_lock(scratch.path(), STALE_LOCK_AGE + 3s) ? 1 : 0);
  pid_t ours = fork();
  ASSERT_GE(ours, 0);
  if (ours == 0) {
    // This program's own takers, in another process, with the lock's usual wait, again and again.
    const auto end = Clock::now() + STALE_LOCK_AGE + 3s;
    while (Clock::now() < end) {
      if (acquire_device_lock(scratch.path(), LOCK_TIMEOUT)) _exit(1);
    }
    _exit(0);
  }
  double oldest = 0;
  int status = 0;
  while (waitpid(peer, &status, WNOHANG) == 0) {
    // Samples the file's age about ten times a second while the peer runs; the highest value must
    // stay below one renewal interval plus 1 s of slack.
    oldest = std::max(oldest, testing::age_seconds(file));
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the peer took a live lock";
  waitpid(ours, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "one of ours took a live lock";
  EXPECT_LT(oldest, LOCK_RENEW_INTERVAL.count() + 1.0);
  EXPECT_EQ(slurp(file), std::to_string(getpid()) + "\n");
  lock->release();
  EXPECT_TRUE(plain_peer_gets_lock(scratch.path(), 1s)) << "released, the peer gets it at once";
}

TEST(DeviceLock, GuardReleasesOnDestructionAndMove) {
  testing::ScratchDir scratch;
  const fs::path file = scratch.path() / "device.lock";
  {
    auto lock = acquire_device_lock(scratch.path(), 0s);
    ASSERT_TRUE(lock);
    DeviceLock moved = std::move(*lock);
    // The moved-from guard no longer counts as holder, so of the two destructors at the end of
    // this block just one removes the file.
    EXPECT_FALSE(lock->held);
    EXPECT_TRUE(fs::exists(file));
  }
  EXPECT_FALSE(fs::exists(file));
}

TEST(DeviceLock, StaleOnlyAfterMoreThanTwentySeconds) {
  struct Case {
    std::chrono::nanoseconds age;
    bool taken;
  };
  // The ages are set on a real file and go on growing until the check, so the row just under the
  // limit leaves 50 ms of room. Negative ages are times in the future and count as live. The 200
  // years still fit in 64-bit nanoseconds, which reach about 292 years.
  const Case cases[] = {
      {19s, false}, {20s - 50ms, false}, {20s + 1ms, true},
      {30s, true},  {-60s, false},       {-24h * 365 * 200, false},  // far in the future
  };
  for (const auto& c : cases) {
    testing::ScratchDir scratch;
    const fs::path file = scratch.path() / "device.lock";
    spit(file, "1\n");
    set_age(file, c.age);
    auto start = Clock::now();
    auto lock = acquire_device_lock(scratch.path(), 0s);
    EXPECT_EQ(lock.ok(), c.taken) << c.age.count();
    if (lock) {
      EXPECT_EQ(slurp(file), std::to_string(getpid()) + "\n");
    }
    EXPECT_LT(Clock::now() - start, 1s);
  }
}

TEST(DeviceLock, StaleMeansMoreThanTwentySecondsToTheNanosecond) {
  struct Case {
    timespec now, mtime;
    bool stale;
  };
  // Exactly 20 s is not stale. 1020.000000001 - 1000 is stale by its nanosecond alone, and 1021 -
  // 1000.999999999 is 20.000000001 s, so stale too. The INT64_MAX rows would overflow if the times
  // were first turned into 64-bit nanoseconds.
  const Case cases[] = {
      {{1020, 0}, {1000, 0}, false},
      {{1020, 1}, {1000, 0}, true},
      {{1020, 500}, {1000, 500}, false},
      {{1021, 0}, {1000, 999'999'999}, true},
      {{1020, 999'999'999}, {1000, 999'999'999}, false},
      {{1000, 0}, {1020, 1}, false},
      {{0, 0}, {INT64_MAX, 0}, false},
      {{INT64_MAX, 0}, {0, 0}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(detail::lock_age_is_stale(c.now, c.mtime), c.stale)
        << c.now.tv_sec << "." << c.now.tv_nsec << " vs " << c.mtime.tv_sec << "."
        << c.mtime.tv_nsec;
  }
}

TEST(DeviceLock, TimeoutBoundsTheWait) {
  testing::ScratchDir scratch;
  auto held = acquire_device_lock(scratch.path(), 0s);
  ASSERT_TRUE(held);
  for (auto timeout : {0ms, 3000ms}) {
    auto start = Clock::now();
    auto lock = acquire_device_lock(scratch.path(), timeout);
    auto waited = Clock::now() - start;
    ASSERT_FALSE(lock);
    EXPECT_FALSE(lock.error().text);
    EXPECT_GE(waited, timeout);
    EXPECT_LT(waited, timeout + 1s) << "at most one pause past the timeout, with slack";
  }
}

// Runs `body` in a child process that sees `dir` mounted read-only (a mount namespace of its own;
// without root, a user namespace in which this user is root). The child's exit code is `body`'s;
// kCannotMount when no namespace could be made.
constexpr int kCannotMount = 77;
int in_read_only_mount(const fs::path& dir, const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // The ids are read before unshare: in a new user namespace without a mapping they would read
    // as the overflow id.
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid == 0) {
      if (unshare(CLONE_NEWNS) != 0) _exit(kCannotMount);
    } else {
      if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(kCannotMount);
      // The kernel lets an unprivileged process write gid_map only after setgroups has been set to
      // deny. A map line such as "0 1000 1" makes outside user 1000 root inside, for that one id.
      spit("/proc/self/setgroups", "deny");
      spit("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
      spit("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    // The whole tree is made private first, so that no mount made here spreads to the parent
    // namespace. Binding the directory onto itself makes it a mount point, and read-only needs the
    // separate remount because the first bind ignores that flag.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      _exit(kCannotMount);
    }
    // A failed gtest check in the child would not reach the parent, so the body reports through
    // its exit code. The -1 returned below stands for a child that did not exit normally.
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DeviceLock, UndeletableStaleLockIsWaitedOut) {
  testing::ScratchDir scratch;
  const fs::path dir = scratch.path() / "locks";
  fs::create_directory(dir);
  ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
  const fs::path file = dir / "device.lock";
  spit(file, "1\n");
  // The lock is 10 s past the limit, yet the read-only mount makes its removal fail. The taker has
  // to treat it as busy, wait the full 200 ms and fail without text.
  set_age(file, 30s);
  const int code = in_read_only_mount(dir, [&] {
    auto start = Clock::now();
    auto lock = acquire_device_lock(dir, 200ms);
    if (lock) return 1;
    if (lock.error().text) return 2;
    if (Clock::now() - start < 200ms) return 3;
    return 0;
  });
  if (code == kCannotMount) GTEST_SKIP() << "no mount namespace";
  EXPECT_EQ(code, 0) << "1: taken, 2: failed with text, 3: no wait";
  EXPECT_TRUE(fs::exists(file));
}

TEST(DeviceLock, FailuresToMakeTheDirectoryOrFileCarryText) {
  testing::ScratchDir scratch;
  const fs::path blocker = scratch.path() / "file";
  spit(blocker, "");
  // A regular file in the middle of the path makes the creation of the directory fail, even for
  // root.
  auto lock = acquire_device_lock(blocker / "dir", 0s);
  ASSERT_FALSE(lock);
  ASSERT_TRUE(lock.error().text);
  EXPECT_FALSE(lock.error().text->empty());
  // A directory that exists, in which the lock file cannot be made.
  const fs::path dir = scratch.path() / "read-only";
  fs::create_directory(dir);
  ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
  // Unlike in UndeletableStaleLockIsWaitedOut no lock file exists here, so the mount prevents the
  // creation itself. No wait can cure that: the error has text and must come within about 1 s
  // although 3 s are allowed.
  const int code = in_read_only_mount(dir, [&] {
    auto start = Clock::now();
    auto refused = acquire_device_lock(dir, 3s);
    if (refused) return 1;
    if (!refused.error().text) return 2;
    if (Clock::now() - start > 1s) return 3;
    return 0;
  });
  if (code == kCannotMount) GTEST_SKIP() << "no mount namespace";
  EXPECT_EQ(code, 0) << "1: taken, 2: failed without text, 3: waited for a lock never possible";
}

TEST(DeviceLock, SomethingElseInTheLockFilesPlaceIsALiveLock) {
  testing::ScratchDir scratch;
  fs::create_directory(scratch.path() / "device.lock");
  set_age(scratch.path() / "device.lock", 60s);  // stale, but a directory cannot be unlinked
  auto lock = acquire_device_lock(scratch.path(), 100ms);
  ASSERT_FALSE(lock);
  EXPECT_FALSE(lock.error().text);
}

TEST(DeviceLock, ProcessesTakeTurns) {
  // Several processes each take the lock, append to a shared file in two steps and release it;
  // any overlap would interleave the two halves.
  testing::ScratchDir scratch;
  const fs::path log = scratch.path() / "log";
  constexpr int kProcs = 6, kRounds = 15;
  std::vector<pid_t> pids;
  for (int p = 0; p < kProcs; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int r = 0; r < kRounds; ++r) {
        auto lock = acquire_device_lock(scratch.path() / "d", 10s);
        if (!lock) _exit(3);
        int fd = open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
        // Turns in sequence read "<0><3>", an overlap "<0<3>>". O_APPEND puts each write at the
        // end of the file whichever process wrote last, and the 2 ms pause gives an overlap time
        // to show.
        std::string a = "<" + std::to_string(p), b = ">";
        if (write(fd, a.data(), a.size()) < 0) _exit(4);
        usleep(2000);
        if (write(fd, b.data(), b.size()) < 0) _exit(4);
        close(fd);
      }
      _exit(0);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  std::string text = slurp(log);
  int depth = 0, pairs = 0;
  // Depth must go from 0 to 1 and back for each turn; "<0<3>>" would reach 2. The full count is 6
  // * 15 = 90 pairs.
  for (char c : text) {
    if (c == '<') {
      EXPECT_EQ(++depth, 1) << text;
    }
    if (c == '>') {
      EXPECT_EQ(--depth, 0) << text;
      ++pairs;
    }
  }
  EXPECT_EQ(pairs, kProcs * kRounds);
  EXPECT_FALSE(fs::exists(scratch.path() / "d" / "device.lock"));
}

TEST(SignedOutAt, ReadsOnlyASignedDecimal) {
  struct Case {
    std::optional<std::string> text;  // nullopt: no file
    std::int64_t value;
  };
  // Whitespace around the number is trimmed, Unicode spaces included; then one optional sign and
  // digits must fill the rest. Anything else gives 0, as does a missing file, and one above
  // INT64_MAX is not clamped. The last literal is split because the digits 42 would otherwise be
  // read as part of the hex escape before them.
  const Case cases[] = {
      {std::nullopt, 0},
      {"  1700000000000 \n", 1700000000000},
      {"+5", 5},
      {"-7\n", -7},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", 0},
      {"1 2", 0},
      {"-", 0},
      {"+", 0},
      {"+-5", 0},
      {"++5", 0},
      {"1.5", 0},
      {"", 0},
      {"0x10", 0},
      {"12\xFF", 0},
      {"\xE2\x80\x83"
       "42\xC2\xA0",
       42},
  };
  for (const auto& c : cases) {
    testing::ScratchDir scratch;
    if (c.text) spit(scratch.path() / "signed-out-at", *c.text);
    EXPECT_EQ(read_signed_out_at(scratch.path()), c.value) << (c.text ? *c.text : "(none)");
  }
}

TEST(SignedOutAt, WritesStrictlyGrowingValuesInPlace) {
  testing::ScratchDir scratch;
  const fs::path dir = scratch.path() / "new" / "dir";
  const fs::path file = dir / "signed-out-at";

  const auto before = now_ms();
  write_signed_out_at(dir);
  const auto first = read_signed_out_at(dir);
  EXPECT_GE(first, before);
  EXPECT_LE(first, now_ms());
  EXPECT_EQ(slurp(file), std::to_string(first) + "\n");

  // Back to back (same millisecond or not), every write is above the one before.
  write_signed_out_at(dir);
  EXPECT_GT(read_signed_out_at(dir), first);

  struct Case {
    std::string stored;
    std::function<bool(std::int64_t)> check;
  };
  const auto future = now_ms() + 3'600'000;
  // A stored value ahead of the clock is raised by 1, so the marker grows even when the clock lags
  // behind it. INT64_MAX has no successor and unreadable text counts as 0, so in those rows the
  // current time is written.
  const Case cases[] = {
      {std::to_string(future) + "\n", [&](std::int64_t v) { return v == future + 1; }},
      {"9223372036854775807\n", [&](std::int64_t v) { return v >= before && v <= now_ms(); }},
      {"garbage", [&](std::int64_t v) { return v >= before && v <= now_ms(); }},
      {std::string(64, '9'), [&](std::int64_t v) { return v >= before && v <= now_ms(); }},
  };
  for (const auto& c : cases) {
    spit(file, c.stored);
    struct stat st_before {};
    stat(file.c_str(), &st_before);
    // The old text must go completely: a 13-digit time written over 64 nines, with the rest left
    // in place, would no longer read as a number.
    write_signed_out_at(dir);
    struct stat st_after {};
    stat(file.c_str(), &st_after);
    EXPECT_TRUE(c.check(read_signed_out_at(dir))) << c.stored << " -> " << slurp(file);
    EXPECT_EQ(st_before.st_ino, st_after.st_ino) << "rewritten in place";
  }
}

TEST(SignedOutAt, WriteFailureIsIgnored) {
  testing::ScratchDir scratch;
  fs::create_directory(scratch.path() / "signed-out-at");  // a directory in the file's place
  // A directory cannot be opened for writing. The call must still return normally, and the read
  // then gives 0 as if there were no marker.
  write_signed_out_at(scratch.path());
  EXPECT_EQ(read_signed_out_at(scratch.path()), 0);
}

}  // namespace
}  // namespace velmo::signin
