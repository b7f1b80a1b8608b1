// The async task runtime: a small fixed pool of worker threads for async commands and a separate,
// growing pool for blocking jobs (lock waits, credential-store and HTTP calls of many seconds).
//
// Threads:
// - `spawn(task)`: `task` runs on a worker thread.
// - `spawn_blocking(job, then)`: `job` runs on a blocking-pool thread, then `then(result)` on a
//   worker thread. No worker is held while the job runs, so a task that needs blocking work
//   hands its rest over as `then` and returns.
// - `spawn_blocking(job)`: `job` runs on a blocking-pool thread, and nothing follows.
// - Neither ever runs anything on the calling thread, and neither touches GTK: a task reaches
//   windows and web views only through the host's main-thread wrappers.
//
// Tasks are detached: nobody waits for them and there is no handle to cancel one. No exception
// leaves a task: one that escapes a task, job or continuation is caught at that boundary and
// logged as one line on standard error; a job that threw hands `then` an empty result.
//
// Example (an async command whose work blocks):
//   host::runtime().spawn([r = std::move(request)]() mutable {     // on a worker
//     auto access = host::args::required_string(r, "access");
//     if (!access) return r.answer.reject(access.error());
//     host::runtime().spawn_blocking(
//         [a = *access] { return mint(a); },                         // on the blocking pool
//         [answer = r.answer](std::optional<vx::Result<bool>> out) { // on a worker
//           if (!out) return answer.reject("worker");
//           ...
//         });
//   });
//
// Lifetime: `runtime()` is the process-wide instance; it is created on first use and never
// destroyed, so the process may exit (from any thread) while tasks are running. Its threads
// never keep the process alive and are never joined. A `Runtime` of one's own (tests) may be
// destroyed at any time: it stops taking work, drops what is queued (dropping a queued task
// destroys what it captured, so a captured `Answer` rejects the page's call) and returns at once;
// a job still running finishes on its own thread and its continuation is dropped.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/result.h"

namespace host {

namespace detail {

// A move-only callable of signature void() (std::function needs copyable callables; tasks often
// own a request or a unique_ptr).
class Job {
 public:
  Job() = default;
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Job>>>
  Job(F&& f) : impl_(std::make_unique<Impl<std::decay_t<F>>>(std::forward<F>(f))) {}
  explicit operator bool() const { return static_cast<bool>(impl_); }
  void operator()() { impl_->run(); }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual void run() = 0;
  };
  template <class F>
  struct Impl final : Base {
    explicit Impl(F&& f) : f(std::move(f)) {}
    explicit Impl(const F& f) : f(f) {}
    void run() override { f(); }
    F f;
  };
  std::unique_ptr<Base> impl_;
};

struct RuntimeShared;  // the pools' state, defined in runtime.cpp

// Logs the exception in flight as one line on standard error; call only inside a catch block.
// `what` names the boundary ("task", "blocking job", "continuation").
void log_current_exception(const char* what) noexcept;

// Runs `f`, catching and logging anything it throws.
template <class F>
void run_guarded(const char* what, F&& f) noexcept {
  try {
    f();
  } catch (...) {
    log_current_exception(what);
  }
}

// The value a blocking job hands on: its result, or vx::Ok for a job that returns nothing.
template <class R>
using JobValue = std::conditional_t<std::is_void_v<R>, vx::Ok, R>;

}  // namespace detail

struct RuntimeOptions {
  std::size_t workers = 4;        // worker threads, started with the runtime
  std::size_t blocking_max = 16;  // blocking-pool threads at most; more jobs wait in line
  std::chrono::milliseconds blocking_idle{10'000};  // an idle blocking thread ends after this
};

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs `task` (callable as `task()`) on a worker thread, detached.
  template <class F>
  void spawn(F&& task) {
    post_worker(shared_, detail::Job(std::forward<F>(task)));
  }

  // Runs `job` (callable as `job()`, result R) on the blocking pool, detached.
  template <class F>
  void spawn_blocking(F&& job) {
    post_blocking(shared_, detail::Job(std::forward<F>(job)));
  }

  // Runs `job` on the blocking pool, then `then(std::optional<R>)` on a worker thread: the job's
  // result, or nullopt when the job threw. For a job returning void, R is vx::Ok.
  template <class F, class K>
  void spawn_blocking(F&& job, K&& then) {
    using R = std::invoke_result_t<std::decay_t<F>&>;
    post_blocking(
        shared_, detail::Job([shared = shared_, job = std::decay_t<F>(std::forward<F>(job)),
                              then = std::decay_t<K>(std::forward<K>(then))]() mutable {
          std::optional<detail::JobValue<R>> value;
          detail::run_guarded("blocking job", [&] {
            if constexpr (std::is_void_v<R>) {
              job();
              value.emplace();
            } else {
              value.emplace(job());
            }
          });
          post_worker(shared,
                      detail::Job([then = std::move(then), value = std::move(value)]() mutable {
                        detail::run_guarded("continuation", [&] { then(std::move(value)); });
                      }));
        }));
  }

 private:
  using Shared = detail::RuntimeShared;
  // The pools' state outlives the Runtime object while a pool thread still runs.
  static void post_worker(const std::shared_ptr<Shared>& shared, detail::Job job);
  static void post_blocking(const std::shared_ptr<Shared>& shared, detail::Job job);
  std::shared_ptr<Shared> shared_;  // also held by every pool thread
};

// The process-wide runtime (default options); created on first use, never destroyed.
Runtime& runtime();

}  // namespace host
