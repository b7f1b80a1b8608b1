#include "host/runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A counter that threads bump and a test waits on, with a time limit so that a fault fails the
// test instead of hanging it.
class Gate {
 public:
  // Notifies under the lock: the waiter may destroy the gate as soon as it sees the count.
  void arrive() {
    std::lock_guard l(m_);
    ++n_;
    cv_.notify_all();
  }
  bool wait_for(int n, std::chrono::milliseconds limit = 10s) {
    std::unique_lock l(m_);
    return cv_.wait_for(l, limit, [&] { return n_ >= n; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int n_ = 0;
};

// Records the thread ids it is shown.
struct Threads {
  std::mutex m;
  std::set<std::thread::id> ids;
  void note() {
    std::lock_guard l(m);
    ids.insert(std::this_thread::get_id());
  }
};

host::RuntimeOptions small(std::size_t workers, std::size_t blocking_max) {
  host::RuntimeOptions o;
  o.workers = workers;
  o.blocking_max = blocking_max;
  return o;
}

TEST(Runtime, TasksRunOnTheWorkersNeverOnTheCaller) {
  host::Runtime rt(small(3, 2));
  Threads seen;
  Gate done;
  for (int i = 0; i < 50; ++i) {
    rt.spawn([&] {
      seen.note();
      done.arrive();
    });
  }
  ASSERT_TRUE(done.wait_for(50));
  std::lock_guard l(seen.m);
  EXPECT_EQ(seen.ids.count(std::this_thread::get_id()), 0u);
  EXPECT_LE(seen.ids.size(), 3u);
}

// With a single worker, a task that waits for a blocking job would deadlock if the job or the
// wait held that worker: the job here needs a later task to run before it can finish.
TEST(Runtime, AwaitingABlockingJobHoldsNoWorker) {
  host::Runtime rt(small(1, 2));
  Gate task_ran, result;
  std::thread::id worker, continuation, job_thread;
  std::optional<int> got;
  rt.spawn([&] {
    worker = std::this_thread::get_id();
    rt.spawn_blocking(
        [&] {
          job_thread = std::this_thread::get_id();
          return task_ran.wait_for(1) ? 42 : -1;
        },
        [&](std::optional<int> v) {
          continuation = std::this_thread::get_id();
          got = v;
          result.arrive();
        });
    rt.spawn([&] { task_ran.arrive(); });
  });
  ASSERT_TRUE(result.wait_for(1));
  EXPECT_EQ(got, 42);
  EXPECT_EQ(continuation, worker);  // the only worker
  EXPECT_NE(job_thread, worker);
}

// Blocking jobs that wait for one another must all be running at once, up to the bound.
TEST(Runtime, BlockingJobsRunSideBySideUpToTheBound) {
  constexpr int kJobs = 6;
  host::Runtime rt(small(1, kJobs));
  Gate started, finished;
  for (int i = 0; i < kJobs; ++i) {
    rt.spawn_blocking([&] {
      started.arrive();
      if (started.wait_for(kJobs)) finished.arrive();
    });
  }
  EXPECT_TRUE(finished.wait_for(kJobs));
}

TEST(Runtime, JobsBeyondTheBoundWaitTheirTurn) {
  host::Runtime rt(small(1, 1));
  Gate done;
  std::atomic<int> running{0}, most{0};
  for (int i = 0; i < 4; ++i) {
    rt.spawn_blocking([&] {
      int now = ++running;
      int seen = most.load();
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(5ms);
      --running;
      done.arrive();
    });
  }
  ASSERT_TRUE(done.wait_for(4));
  EXPECT_EQ(most.load(), 1);
}

TEST(Runtime, FailuresStayInsideTheirTask) {
  struct Case {
    const char* name;
    std::function<void(host::Runtime&, Gate&, std::optional<int>&)> start;
    std::optional<int> expect;
  };
  const Case cases[] = {
      {"task throws",
       [](host::Runtime& rt, Gate& g, std::optional<int>&) {
         rt.spawn([] { throw std::runtime_error("boom"); });
         rt.spawn([&g] { g.arrive(); });
       },
       std::nullopt},
      {"task throws a non-exception",
       [](host::Runtime& rt, Gate& g, std::optional<int>&) {
         rt.spawn([] { throw 7; });
         rt.spawn([&g] { g.arrive(); });
       },
       std::nullopt},
      {"job throws: the continuation gets no value",
       [](host::Runtime& rt, Gate& g, std::optional<int>& out) {
         out = 0;
         rt.spawn_blocking([]() -> int { throw std::runtime_error("job"); },
                           [&](std::optional<int> v) {
                             out = v;
                             g.arrive();
                           });
       },
       std::nullopt},
      {"continuation throws",
       [](host::Runtime& rt, Gate& g, std::optional<int>&) {
         rt.spawn_blocking([] { return 1; },
                           [](std::optional<int>) { throw std::logic_error("then"); });
         rt.spawn_blocking([] {}, [&g](std::optional<vx::Ok>) { g.arrive(); });
       },
       std::nullopt},
      {"a job without a result still reports success",
       [](host::Runtime& rt, Gate& g, std::optional<int>& out) {
         rt.spawn_blocking([] {},
                           [&](std::optional<vx::Ok> v) {
                             out = v ? 1 : 0;
                             g.arrive();
                           });
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::Runtime rt(small(1, 1));  // one worker: a fault that killed it would stop the rest
    Gate g;
    std::optional<int> out;
    c.start(rt, g, out);
    ASSERT_TRUE(g.wait_for(1));
    EXPECT_EQ(out, c.expect);
    // The pools still serve after the failure.
    Gate after;
    rt.spawn([&] { after.arrive(); });
    rt.spawn_blocking([&] { after.arrive(); });
    EXPECT_TRUE(after.wait_for(2));
  }
}

// Destroying a runtime returns at once although a job is still running; what was queued is
// dropped (its captures destroyed, so an Answer among them would reject) and never runs, and the
// running job's continuation is dropped too.
TEST(Runtime, DestroyingDropsQueuedWorkAndDoesNotWait) {
  // Pool threads outlive the runtime and this test, so what they touch is shared with them.
  struct State {
    Gate job_started, release, hold, gone;
    std::atomic<bool> ran{false};
  };
  struct Sentinel {
    explicit Sentinel(std::shared_ptr<State> s) : state(std::move(s)) {}
    ~Sentinel() { state->gone.arrive(); }
    std::shared_ptr<State> state;
  };
  auto st = std::make_shared<State>();
  {
    host::Runtime rt(small(1, 1));
    rt.spawn_blocking(
        [st] {
          st->job_started.arrive();
          st->release.wait_for(1);
        },
        [st, s = std::make_shared<Sentinel>(st)](std::optional<vx::Ok>) { st->ran = true; });
    ASSERT_TRUE(st->job_started.wait_for(1));
    // The only blocking thread is busy and the only worker is held, so these two wait in line.
    rt.spawn([st] { st->hold.wait_for(1); });
    rt.spawn([st, s = std::make_shared<Sentinel>(st)] { st->ran = true; });
    rt.spawn_blocking([st, s = std::make_shared<Sentinel>(st)] { st->ran = true; });
  }
  EXPECT_TRUE(st->gone.wait_for(2));  // both queued items destroyed unrun
  st->hold.arrive();
  st->release.arrive();
  EXPECT_TRUE(st->gone.wait_for(3));  // the finished job's continuation dropped
  EXPECT_FALSE(st->ran.load());
}

class RuntimeExit : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The process-wide runtime never holds the process back: it may exit from the main thread or
// from a task while jobs block and tasks wait.
TEST_F(RuntimeExit, ProcessExitsWhileTasksRun) {
  EXPECT_EXIT(
      {
        auto& rt = host::runtime();
        for (int i = 0; i < 20; ++i) {
          rt.spawn_blocking([] { std::this_thread::sleep_for(60s); }, [](auto) {});
          rt.spawn([] { std::this_thread::sleep_for(60s); });
        }
        std::this_thread::sleep_for(50ms);
        std::exit(3);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EXIT(
      {
        auto& rt = host::runtime();
        rt.spawn_blocking([] { std::this_thread::sleep_for(60s); });
        rt.spawn_blocking([] { return 1; }, [](std::optional<int>) { std::exit(4); });
        std::this_thread::sleep_for(60s);
      },
      ::testing::ExitedWithCode(4), "");
}

}  // namespace
