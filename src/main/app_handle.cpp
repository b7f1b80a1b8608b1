#include "main/app_handle.h"

#include <atomic>

namespace velmo::shell {
namespace {
std::atomic<host::App*> kept{nullptr};
}

void keep_app_handle(const host::App& app) {
  if (kept.load(std::memory_order_acquire) != nullptr) return;
  // Lives until the process ends: tasks may still use it while the process exits.
  auto* copy = new host::App(app);
  host::App* expected = nullptr;
  if (!kept.compare_exchange_strong(expected, copy, std::memory_order_acq_rel)) delete copy;
}

host::App* app_handle() {
  return kept.load(std::memory_order_acquire);
}

}  // namespace velmo::shell
