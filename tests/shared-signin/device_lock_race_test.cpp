// The device lock under contention: many real processes take it in turns while holders are
// killed with SIGKILL in the middle of their turn, starting from a stale lock file. A sentinel in
// shared memory records every moment at which two of them held the lock.
//
// The 20 s after which a dead holder's lock counts as stale is stood in for by setting that lock
// file's time back, which this test does itself once it has reaped the holder and made sure the
// file at the path is still the one the dead holder wrote.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "scratch_dir.h"
#include "shared-signin/device_lock.h"

namespace velmo::signin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kProcs = 64;

struct Slot {
  std::atomic<pid_t> pid{0};
  // Set while the process is inside its turn (after taking, until its release has returned): a
  // SIGUSR1 kills it only then, so that it never dies with a lock file it has not yet written.
  std::atomic<int> killable{0};
  // Set while the process counts itself as the holder.
  std::atomic<int> holding{0};
};

struct Shared {
  std::atomic<int> stop{0};
  std::atomic<long> takes{0};
  std::atomic<long> overlaps{0};
  std::atomic<long> busy{0};
  Slot slots[kProcs];
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<long>::is_always_lock_free);

Shared* g_shared = nullptr;
int g_slot = -1;

void die_if_holding(int) {
  if (g_slot >= 0 && g_shared->slots[g_slot].killable.load()) kill(getpid(), SIGKILL);
}

// Whether another slot counts itself as the holder. Every holder first sets its own flag and then
// looks at the others (sequentially consistent), so of two that overlap at least one sees it.
bool someone_else_holds(int self) {
  for (int i = 0; i < kProcs; ++i) {
    if (i != self && g_shared->slots[i].holding.load()) return true;
  }
  return false;
}

[[noreturn]] void taker(const fs::path& dir, int slot) {
  g_slot = slot;
  Slot& me = g_shared->slots[slot];
  std::minstd_rand rng(static_cast<unsigned>(getpid()));
  while (!g_shared->stop.load()) {
    auto lock = acquire_device_lock(dir, 3s);
    if (!lock) {
      g_shared->busy.fetch_add(1);
      continue;
    }
    me.killable.store(1);
    me.holding.store(1);
    bool overlap = someone_else_holds(slot);
    g_shared->takes.fetch_add(1);
    usleep(static_cast<useconds_t>(rng() % 400));
    overlap = overlap || someone_else_holds(slot);
    if (overlap) g_shared->overlaps.fetch_add(1);
    me.holding.store(0);
    lock->release();
    me.killable.store(0);
  }
  _exit(0);
}

pid_t spawn(const fs::path& dir, int slot) {
  pid_t pid = fork();
  if (pid == 0) taker(dir, slot);
  g_shared->slots[slot].pid.store(pid);
  return pid;
}

void set_back(int fd, std::chrono::seconds age) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  timespec times[2] = {{now.tv_sec - age.count(), now.tv_nsec},
                       {now.tv_sec - age.count(), now.tv_nsec}};
  futimens(fd, times);
}

// After holder `pid` died: when the lock file is still the one it wrote (its content is that
// process id), the file is dated 30 s back, as if the 20 s had passed. True when that was done.
bool age_dead_holders_lock(const fs::path& file, pid_t pid) {
  int fd = open(file.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[32] = {};
  ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
  const bool its_own =
      n > 0 && std::string(buf, static_cast<size_t>(n)) == std::to_string(pid) + "\n";
  if (its_own) set_back(fd, 30s);
  close(fd);
  return its_own;
}

TEST(DeviceLockRace, SixtyFourProcessesNeverHoldItTogether) {
  testing::ScratchDir scratch;
  const fs::path dir = scratch.path() / "signin";
  fs::create_directory(dir);
  chmod(dir.c_str(), 0700);
  const fs::path file = dir / "device.lock";
  // A crashed holder's lock, already stale: every process starts by taking it over at once.
  {
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "1\n", 2), 2);
    set_back(fd, 30s);
    close(fd);
  }

  void* mem =
      mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  g_shared = new (mem) Shared();

  // Inherited by every taker; the handler does nothing until the process knows its slot.
  struct sigaction sa {};
  sa.sa_handler = die_if_holding;
  struct sigaction old {};
  sigaction(SIGUSR1, &sa, &old);
  for (int i = 0; i < kProcs; ++i) ASSERT_GT(spawn(dir, i), 0);

  std::minstd_rand rng(12345);
  long kills = 0, recoveries = 0;
  const auto end = Clock::now() + 4s;
  auto reap = [&](int options) {
    int status = 0;
    pid_t pid;
    while ((pid = waitpid(-1, &status, options)) > 0) {
      int slot = -1;
      for (int i = 0; i < kProcs; ++i) {
        if (g_shared->slots[i].pid.load() == pid) slot = i;
      }
      if (slot < 0) continue;
      Slot& s = g_shared->slots[slot];
      if (WIFSIGNALED(status)) {
        ++kills;
        s.holding.store(0);  // its turn ended with it
        if (age_dead_holders_lock(file, pid)) ++recoveries;
      }
      s.killable.store(0);
      if (!g_shared->stop.load()) spawn(dir, slot);
    }
  };
  while (Clock::now() < end) {
    usleep(1000 + rng() % 2000);
    // One holder at a time (at most, while the lock works), at any point of its turn.
    for (Slot& s : g_shared->slots) {
      if (s.killable.load()) kill(s.pid.load(), SIGUSR1);
    }
    reap(WNOHANG);
  }
  g_shared->stop.store(1);
  reap(0);
  sigaction(SIGUSR1, &old, nullptr);

  std::printf("takes %ld, kills %ld, stale recoveries %ld, busy %ld, overlaps %ld\n",
              g_shared->takes.load(), kills, recoveries, g_shared->busy.load(),
              g_shared->overlaps.load());
  EXPECT_EQ(g_shared->overlaps.load(), 0);
  EXPECT_GT(recoveries, 20) << "holders died holding, and their locks were taken over";
  EXPECT_GT(g_shared->takes.load(), 200);
  munmap(mem, sizeof(Shared));
}

}  // namespace
}  // namespace velmo::signin
