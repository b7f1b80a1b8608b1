// Times the reader of the stored record (SharedRecord::parse) on hostile texts of growing size and
// prints, for each shape, the median time and the time per byte. Reading must grow linearly with
// the text: the time per byte stays flat from 64 KiB to 1 MiB, and 1 MiB reads in well under
// 100 ms. The start-up hand-off reads the record before the main window appears.
//   <build>/bench/shared-signin/velmo_signin_record_bench [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "shared-signin/record.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kHead =
    R"({"v":1,"user_id":"u","refresh_token":"Refresh.Token-0123456789~","x":)";

// A record whose skipped member "x" repeats `unit` (joined by `sep`) until the text has `size`
// bytes, then closes it with `tail`.
std::string filled(std::size_t size, const std::string& open, const std::string& unit,
                   const std::string& sep, const std::string& close) {
  std::string t = kHead + open;
  while (t.size() + unit.size() + sep.size() + close.size() + 1 < size) {
    if (t.back() != open.back()) t += sep;
    t += unit;
  }
  return t + close + "}";
}

struct Shape {
  const char* name;
  std::function<std::string(std::size_t)> make;
};

const Shape kShapes[] = {
    {"numbers beyond a double", [](std::size_t n) { return filled(n, "[", "1e999", ",", "]"); }},
    {"integers beyond 64 bits",
     [](std::size_t n) { return filled(n, "[", std::string(40, '9'), ",", "]"); }},
    {"one long number", [](std::size_t n) { return filled(n, "", "9", "", ""); }},
    {"lone surrogate escapes", [](std::size_t n) { return filled(n, "\"", "\\ud800", "", "\""); }},
    {"escapes and pairs",
     [](std::size_t n) { return filled(n, "\"", "\\ud83d\\ude00\\n\\\"", "", "\""); }},
    {"nesting at the limit",
     [](std::size_t n) {
       return filled(n, "[", std::string(126, '[') + std::string(126, ']'), ",", "]");
     }},
    {"many members",
     [](std::size_t n) { return filled(n, "{", R"("k":[null,true,false,0.5])", ",", "}"); }},
};

double median_ms(const std::string& text, int runs, bool* accepted) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    *accepted = velmo::signin::SharedRecord::parse(text).has_value();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  int status = 0;
  std::printf("%-26s %9s %10s %9s %s\n", "shape", "bytes", "median ms", "ns/byte", "read");
  for (const Shape& shape : kShapes) {
    double per_byte_small = 0;
    for (std::size_t size : {std::size_t{64} << 10, std::size_t{256} << 10, std::size_t{1} << 20}) {
      const std::string text = shape.make(size);
      bool accepted = false;
      const double ms = median_ms(text, runs, &accepted);
      const double per_byte = ms * 1e6 / static_cast<double>(text.size());
      if (size == (std::size_t{64} << 10)) per_byte_small = per_byte;
      std::printf("%-26s %9zu %10.3f %9.2f %s\n", shape.name, text.size(), ms, per_byte,
                  accepted ? "record" : "no record");
      if (!accepted) status = 1;  // every shape is a valid record with a skipped member
      if (size == (std::size_t{1} << 20) && (ms >= 100 || per_byte > 4 * per_byte_small + 1)) {
        std::printf("  ^ not linear, or 1 MiB took 100 ms or more\n");
        status = 1;
      }
    }
  }
  return status;
}
