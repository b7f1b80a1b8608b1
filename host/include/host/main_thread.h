// The one way to the main (GTK) thread. GTK and WebKit may only be used there; every wrapper of the
// host asserts it with assert_main_thread(), and every operation that other threads may call goes
// through run_on_main() or post_to_main().
#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/result.h"

namespace host {

// True on the thread that built the host (the one that initialised GTK and runs its loop).
bool on_main_thread();

// Ends the process with a diagnostic naming `where` when called off the main thread.
void assert_main_thread(const char* where);

// Queues `fn` to run on the main thread and returns at once; on the main thread it runs at once.
// Fails (and drops `fn` unrun) when the event loop has already ended.
vx::Status post_to_main(std::function<void()> fn);

namespace detail {
vx::Status run_on_main_and_wait(std::function<void()> fn);
}

// Runs `fn` on the main thread and waits for it; on the main thread it runs at once. `fn` returns
// void, vx::Status or vx::Result<T>; run_on_main returns vx::Status for void, else fn's own type,
// with "the event loop has ended" as the failure when the loop can no longer run it.
template <class F>
auto run_on_main(F&& fn) {
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    return detail::run_on_main_and_wait([&] { fn(); });
  } else {
    std::optional<R> out;
    vx::Status st = detail::run_on_main_and_wait([&] { out.emplace(fn()); });
    if (!st) return R(vx::err(std::move(st).error()));
    return std::move(*out);
  }
}

}  // namespace host
