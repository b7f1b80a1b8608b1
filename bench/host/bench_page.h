// The page both benchmarks run: 2,000 sequential trivial calls, then 1 MiB raw and base64
// payloads. `CALL(name, args)` is the program's own way to reach its native side.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

inline constexpr int kCalls = 2000;
inline constexpr int kWarmup = 100;
inline constexpr int kBigCalls = 20;

// `call_function` is script text placed ahead of the benchmark body, so it must define CALL there
// and return something `await` can wait on. The base64 text is built in slices of 32,768 bytes
// because one apply over a whole MiB could exceed the engine's argument limit, and it is built
// outside both timed spans.
inline std::string page(const std::string& call_function) {
  return "<!doctype html><html><body><script>\n" + call_function + R"(
(async function () {
  for (let i = 0; i < )" +
         std::to_string(kWarmup) + R"(; i++) await CALL('noop', {});
  for (let i = 0; i < )" +
         std::to_string(kCalls) + R"(; i++) await CALL('noop', {});
  const mib = new Uint8Array(1 << 20);
  for (let i = 0; i < mib.length; i++) mib[i] = i & 255;
  let t0 = performance.now();
  for (let i = 0; i < )" +
         std::to_string(kBigCalls) + R"(; i++) await CALL('bytes', mib);
  const raw = performance.now() - t0;
  let s = '';
  for (let i = 0; i < mib.length; i += 0x8000) s += String.fromCharCode.apply(null, mib.subarray(i, i + 0x8000));
  const b64 = btoa(s);
  t0 = performance.now();
  for (let i = 0; i < )" +
         std::to_string(kBigCalls) + R"(; i++) await CALL('b64', {data: b64});
  const base64 = performance.now() - t0;
  await CALL('done', {raw_ms: raw, base64_ms: base64});
})().catch(function (e) { console.log('bench failed: ' + e); });
</script></body></html>)";
}

// Inter-arrival times of sequential calls are their round trips.
class Clock {
 public:
  void arrival() { stamps_.push_back(std::chrono::steady_clock::now()); }
  void print(const char* name, double raw_ms, double base64_ms) const {
    std::vector<double> gaps;
    // Stamp kWarmup belongs to the first measured call, so the first gap kept ends at stamp 101;
    // 2,100 arrivals leave 1,999 gaps.
    for (std::size_t i = kWarmup + 1; i < stamps_.size(); ++i) {
      gaps.push_back(
          std::chrono::duration<double, std::micro>(stamps_[i] - stamps_[i - 1]).count());
    }
    std::sort(gaps.begin(), gaps.end());
    auto at = [&](double q) {
      // Truncates to an index: 1,999 gaps put the median at 999 and p99 at 1978. The empty test
      // comes first because size() - 1 would wrap at zero.
      return gaps.empty() ? 0.0 : gaps[std::size_t(q * (gaps.size() - 1))];
    };
    // One call carries 1 MiB, so 20 calls in 100 ms print 200 MiB/s; base64 is rated by its
    // decoded size, not by the longer text.
    std::printf(
        "%s: round trip median %.1f us, p99 %.1f us (%zu calls); 1 MiB raw %.1f MiB/s, "
        "1 MiB base64 %.1f MiB/s\n",
        name, at(0.5), at(0.99), gaps.size(), kBigCalls * 1000.0 / raw_ms,
        kBigCalls * 1000.0 / base64_ms);
    std::fflush(stdout);
  }

 private:
  std::vector<std::chrono::steady_clock::time_point> stamps_;
};

}  // namespace bench
