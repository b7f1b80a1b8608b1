// Times store, load and delete of the shared record against the Secret Service and prints the
// median (and the fastest and slowest) of each over N runs (default 50). Each run stores a fresh
// record (creating the item), loads it, stores again (replacing the secret) and deletes it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shared-signin/store.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void report(const char* name, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  const size_t n = times.size();
  const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
  std::printf("%-7s median %7.2f ms  min %7.2f ms  max %7.2f ms  (n=%zu)\n", name, median,
              times.front(), times.back(), n);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velmo::signin;
  const int runs = argc > 1 ? std::atoi(argv[1]) : 50;
  const StoreIds ids = store_ids();
  std::vector<double> store_ms, load_ms, replace_ms, delete_ms;
  for (int i = 0; i < runs; ++i) {
    auto record = SharedRecord::create("bench-" + std::to_string(i), "Refresh.Token-0123456789~");
    auto t = Clock::now();
    if (!store_record_json(ids, record->to_json()))
      return std::fprintf(stderr, "store failed\n"), 1;
    store_ms.push_back(ms_since(t));
    t = Clock::now();
    auto loaded = load_shared_record(ids);
    load_ms.push_back(ms_since(t));
    if (!loaded || !*loaded) return std::fprintf(stderr, "load failed\n"), 1;
    t = Clock::now();
    if (!store_record_json(ids, record->to_json()))
      return std::fprintf(stderr, "replace failed\n"), 1;
    replace_ms.push_back(ms_since(t));
    t = Clock::now();
    if (!delete_record(ids)) return std::fprintf(stderr, "delete failed\n"), 1;
    delete_ms.push_back(ms_since(t));
  }
  report("store", store_ms);
  report("load", load_ms);
  report("replace", replace_ms);
  report("delete", delete_ms);
  return 0;
}
