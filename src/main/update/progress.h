// The progress the updater reports to pages after every chunk (app event velmo://update-progress).
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace velmo::update {

inline constexpr char kProgressEvent[] = "velmo://update-progress";

struct UpdateProgress {
  std::uint64_t received = 0;
  std::uint64_t total = 0;  // 0 when no size was announced
  std::int32_t percent = -1;
};

// received / total * 100 rounded half away from zero and capped at 100; -1 when total is 0.
std::int32_t progress_percent(std::uint64_t received, std::uint64_t total);

UpdateProgress make_progress(std::uint64_t received, std::uint64_t total);

// The event payload: the keys received, total, percent in this order (pages get it compact).
nlohmann::ordered_json progress_payload(const UpdateProgress& progress);

}  // namespace velmo::update
