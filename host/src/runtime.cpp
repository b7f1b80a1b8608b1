// Worker and blocking pools of the async task runtime (see host/runtime.h).
//
// Every pool thread is detached and holds the shared state by a strong reference, so the state
// lives until the last thread has left, whatever happens to the Runtime object. Queued jobs are
// destroyed outside the lock: a job's captures may do work when they go (an Answer rejects).
#include "host/runtime.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace host {

struct detail::RuntimeShared {
  explicit RuntimeShared(RuntimeOptions o) : options(o) {}

  const RuntimeOptions options;
  std::mutex mutex;
  bool stopping = false;

  std::condition_variable worker_wake;
  std::deque<detail::Job> worker_queue;

  std::condition_variable blocking_wake;
  std::deque<detail::Job> blocking_queue;
  std::size_t blocking_threads = 0;
  std::size_t blocking_idle = 0;  // blocking threads waiting for a job
};

namespace {

void worker_loop(std::shared_ptr<detail::RuntimeShared> s);
void blocking_loop(std::shared_ptr<detail::RuntimeShared> s);

}  // namespace

void detail::log_current_exception(const char* what) noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "host runtime: %s failed: %s\n", what, e.what());
  } catch (...) {
    std::fprintf(stderr, "host runtime: %s failed: unknown exception\n", what);
  }
}

Runtime::Runtime(RuntimeOptions options) : shared_(std::make_shared<Shared>(options)) {
  const std::size_t n = options.workers == 0 ? 1 : options.workers;
  for (std::size_t i = 0; i < n; ++i) {
    try {
      std::thread(worker_loop, shared_).detach();
    } catch (...) {
      // Fewer workers serve as well, only slower; the tasks wait for the ones that started.
      detail::log_current_exception("starting a worker thread");
    }
  }
}

Runtime::~Runtime() {
  std::deque<detail::Job> dropped_workers, dropped_blocking;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
    dropped_workers.swap(shared_->worker_queue);
    dropped_blocking.swap(shared_->blocking_queue);
  }
  shared_->worker_wake.notify_all();
  shared_->blocking_wake.notify_all();
}

void Runtime::post_worker(const std::shared_ptr<Shared>& s, detail::Job job) {
  {
    std::lock_guard lock(s->mutex);
    if (s->stopping) return;  // `job` is dropped on return, outside the lock
    s->worker_queue.push_back(std::move(job));
  }
  s->worker_wake.notify_one();
}

void Runtime::post_blocking(const std::shared_ptr<Shared>& s, detail::Job job) {
  bool start_thread = false;
  {
    std::lock_guard lock(s->mutex);
    if (s->stopping) return;
    s->blocking_queue.push_back(std::move(job));
    // Each queued job needs a thread of its own while the bound allows one, so a job never
    // waits behind another long one while the pool could grow.
    if (s->blocking_queue.size() > s->blocking_idle &&
        s->blocking_threads < std::max<std::size_t>(1, s->options.blocking_max)) {
      ++s->blocking_threads;
      start_thread = true;
    }
  }
  if (start_thread) {
    try {
      std::thread(blocking_loop, s).detach();
    } catch (...) {
      // No thread to be had: the job waits for a running pool thread; without one it is
      // dropped when the runtime goes.
      std::lock_guard lock(s->mutex);
      --s->blocking_threads;
      std::fprintf(stderr, "host runtime: cannot start a blocking-pool thread\n");
    }
  }
  s->blocking_wake.notify_one();
}

Runtime& runtime() {
  static Runtime* const instance = new Runtime();  // never destroyed: see host/runtime.h
  return *instance;
}

namespace {

void worker_loop(std::shared_ptr<detail::RuntimeShared> s) {
  for (;;) {
    detail::Job job;
    {
      std::unique_lock lock(s->mutex);
      s->worker_wake.wait(lock, [&] { return s->stopping || !s->worker_queue.empty(); });
      if (s->stopping) return;
      job = std::move(s->worker_queue.front());
      s->worker_queue.pop_front();
    }
    detail::run_guarded("task", job);
  }
}

void blocking_loop(std::shared_ptr<detail::RuntimeShared> s) {
  for (;;) {
    detail::Job job;
    {
      std::unique_lock lock(s->mutex);
      ++s->blocking_idle;
      const bool woke = s->blocking_wake.wait_for(lock, s->options.blocking_idle, [&] {
        return s->stopping || !s->blocking_queue.empty();
      });
      --s->blocking_idle;
      if (s->stopping || !woke) {
        --s->blocking_threads;
        return;
      }
      job = std::move(s->blocking_queue.front());
      s->blocking_queue.pop_front();
    }
    detail::run_guarded("blocking job", job);
  }
}

}  // namespace

}  // namespace host
