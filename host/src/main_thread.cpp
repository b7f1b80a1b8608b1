// Main-thread dispatch. Work from other threads is queued as an idle source on the default main
// context, which the GTK loop runs. g_main_context_invoke is not used from other threads on
// purpose: when the loop is not iterating it lets the calling thread acquire the context and run
// the function right there, which would run GTK code off the main thread.
#include "host/main_thread.h"

#include <glib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "glib/owned.h"
#include "main_thread_detail.h"

namespace host {
namespace {

std::atomic<bool> g_main_known{false};
std::thread::id g_main_id;
std::atomic<bool> g_loop_ended{false};

constexpr const char* kLoopEnded = "the event loop has ended";

gboolean run_queued(gpointer data) {
  auto* fn = static_cast<std::function<void()>*>(data);
  try {
    (*fn)();
  } catch (...) {
    std::fprintf(stderr, "host: an exception escaped a main-thread call\n");
  }
  return G_SOURCE_REMOVE;
}

void drop_queued(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}

}  // namespace

namespace detail {

void set_main_thread() {
  g_main_id = std::this_thread::get_id();
  g_main_known.store(true, std::memory_order_release);
}

void set_loop_ended() {
  g_loop_ended.store(true);
}
bool loop_ended() {
  return g_loop_ended.load();
}

vx::Status run_on_main_and_wait(std::function<void()> fn) {
  if (on_main_thread()) {
    fn();
    return {};
  }
  struct Wait {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
  };
  auto wait = std::make_shared<Wait>();
  // The queued call signals when it has run; the wait gives up when the loop ends without it.
  auto st = post_to_main([fn = std::move(fn), wait]() mutable {
    fn();
    std::lock_guard lock(wait->m);
    wait->done = true;
    wait->cv.notify_all();
  });
  if (!st) return st;
  std::unique_lock lock(wait->m);
  while (!wait->done) {
    if (wait->cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return wait->done; })) break;
    if (loop_ended()) return vx::err(kLoopEnded);
  }
  return {};
}

}  // namespace detail

bool on_main_thread() {
  return g_main_known.load(std::memory_order_acquire) && std::this_thread::get_id() == g_main_id;
}

void assert_main_thread(const char* where) {
  if (on_main_thread()) return;
  std::fprintf(stderr, "host: %s called off the main thread\n", where);
  std::abort();
}

vx::Status post_to_main(std::function<void()> fn) {
  if (detail::loop_ended()) return vx::err(kLoopEnded);
  if (on_main_thread()) {
    std::function<void()> now = std::move(fn);
    run_queued(&now);
    return {};
  }
  vx::glib::CPtr<GSource, g_source_unref> source(g_idle_source_new());
  g_source_set_priority(source.get(), G_PRIORITY_DEFAULT);
  g_source_set_callback(source.get(), run_queued, new std::function<void()>(std::move(fn)),
                        drop_queued);
  g_source_attach(source.get(), nullptr);
  return {};
}

}  // namespace host
