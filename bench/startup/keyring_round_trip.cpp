// One read of the shared sign-in record from the Secret Service by a fresh process, as the shell's
// start-up hand-off does it when no record is stored: the session-bus connection, the Secret
// Service session and the search. Prints {"keyring_ms": N} for startup_bench.py. Run inside
// tests/testenv with an empty keyring.
#include <chrono>
#include <cstdio>

#include "shared-signin/store.h"

int main() {
  const auto start = std::chrono::steady_clock::now();
  auto record = velmo::signin::load_shared_record(velmo::signin::store_ids());
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!record || record->has_value()) {
    std::fprintf(stderr, "needs a readable store with no shared record\n");
    return 1;
  }
  std::printf("{\"keyring_ms\": %.2f}\n", ms);
  return 0;
}
