// What shared sign-in adds to the shell's start-up when no record is stored: start_handoff (the
// sign-in context, the marker read, the device lock, one load from the Secret Service, the log
// line) against one load from the Secret Service alone. Prints the median, fastest and slowest of
// each over N runs (default 50) and the difference of the medians. Run inside tests/testenv
// --no-display (a private gnome-keyring), with no record stored.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "main/app/constants.h"
#include "main/app/handoff.h"
#include "shared-signin/store.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  const size_t n = times.size();
  return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

void report(const char* name, const std::vector<double>& times) {
  std::printf("%-14s median %7.2f ms  min %7.2f ms  max %7.2f ms  (n=%zu)\n", name, median(times),
              *std::min_element(times.begin(), times.end()),
              *std::max_element(times.begin(), times.end()), times.size());
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  const std::string panel(velmo::app::BUILTIN_PANEL_URL);
  const velmo::signin::StoreIds ids = velmo::signin::store_ids();
  if (auto first = velmo::signin::load_shared_record(ids); !first || first->has_value()) {
    std::fprintf(stderr, "needs a readable store with no shared record\n");
    return 1;
  }
  std::vector<double> load_ms, handoff_ms;
  for (int i = 0; i < runs; ++i) {
    auto t = Clock::now();
    (void)velmo::signin::load_shared_record(ids);
    load_ms.push_back(ms_since(t));
    t = Clock::now();
    auto outcome = velmo::app::start_handoff(panel);
    handoff_ms.push_back(ms_since(t));
    if (outcome || outcome.error() != velmo::app::HandoffFailure::NoRecord) {
      std::fprintf(stderr, "unexpected hand-off outcome\n");
      return 1;
    }
  }
  report("store load", load_ms);
  report("start_handoff", handoff_ms);
  std::printf("start_handoff beyond one store load: %.2f ms (medians)\n",
              median(handoff_ms) - median(load_ms));
  return 0;
}
