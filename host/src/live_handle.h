// Runs an operation with a native handle on the main thread, unless the handle is already gone
// (its window or web view closed); shared by the window and web-view wrappers.
#pragma once

#include <string>
#include <type_traits>

#include "host/main_thread.h"

namespace host::detail {

// `handle` is read on the main thread; when it is null the answer is `gone` as a failure. `op`'s
// void result becomes a Status, any other result is passed on.
template <class H, class F>
auto with_live_handle(H* const& handle, const char* what, const std::string& gone, F op) {
  using R = std::invoke_result_t<F&, H*>;
  return run_on_main(
      [&handle, what, &gone, &op]() -> std::conditional_t<std::is_void_v<R>, vx::Status, R> {
        assert_main_thread(what);
        if (!handle) return vx::err(gone);
        if constexpr (std::is_void_v<R>) {
          op(handle);
          return {};
        } else {
          return op(handle);
        }
      });
}

}  // namespace host::detail
