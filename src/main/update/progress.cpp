/*
 * Turns two byte counts into a percentage, a progress record and its JSON payload, without keeping
 * state.
 */
#include "main/update/progress.h"

#include <cmath>

namespace velmo::update {

std::int32_t progress_percent(std::uint64_t received, std::uint64_t total) {
  if (total == 0) return -1;
  const double p = std::round(static_cast<double>(received) / static_cast<double>(total) * 100.0);
  // Capped before the cast, because converting a double beyond the int32 range is undefined.
  return p > 100.0 ? 100 : static_cast<std::int32_t>(p);
}

UpdateProgress make_progress(std::uint64_t received, std::uint64_t total) {
  return {received, total, progress_percent(received, total)};
}

nlohmann::ordered_json progress_payload(const UpdateProgress& progress) {
  return {
      {"received", progress.received}, {"total", progress.total}, {"percent", progress.percent}};
}

}  // namespace velmo::update
