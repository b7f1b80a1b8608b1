/*
 * Checks the percentage worked out from two byte counts, and the exact JSON text built from them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "main/update/progress.h"

namespace {

using namespace velmo::update;

TEST(UpdateProgress, Percent) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::uint64_t received, total;
    std::int32_t percent;
  } cases[] = {
      {0, 0, -1},      {500, 0, -1},   {0, 200, 0},     {1, 200, 1},
      {2, 3, 67},      {1, 3, 33},     {199, 200, 100}, {200, 200, 100},
      {900, 200, 100}, {kMax, 1, 100}, {1, kMax, 0},    {kMax / 2, kMax, 50},
  };
  // A total of 0 gives -1. Halves round up, so 1/200 (0.5) is 1 and 199/200 (99.5) is 100. The
  // kMax rows would overflow 64 bits if received were simply multiplied by 100.
  for (const auto& c : cases) {
    EXPECT_EQ(progress_percent(c.received, c.total), c.percent) << c.received << "/" << c.total;
  }
}

TEST(UpdateProgress, PayloadIsCompactInKeyOrder) {
  EXPECT_EQ(progress_payload(make_progress(1500, 3000)).dump(),
            R"({"received":1500,"total":3000,"percent":50})");
  EXPECT_EQ(progress_payload(make_progress(18446744073709551615u, 0)).dump(),
            R"({"received":18446744073709551615,"total":0,"percent":-1})");
}

}  // namespace
