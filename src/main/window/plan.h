// What velmo_window_ctl asks of the calling window, as a plan of steps that is carried out
// against the host, and the size clamps of both window commands. Sizes are 64-bit float logical
// pixels throughout; nothing is rounded.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace velmo::window {

inline constexpr double kDefaultWidth = 1280;
inline constexpr double kDefaultHeight = 800;

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

struct Bounds {
  Size lower, upper;
};
inline constexpr Bounds kResizeBounds{{320, 240}, {7680, 4320}};     // velmo_window_ctl "size"
inline constexpr Bounds kNewWindowBounds{{480, 360}, {7680, 4320}};  // velmo_open_window

// min(upper, max(lower, given or default)) for each side.
Size clamp_size(std::optional<double> width, std::optional<double> height, const Bounds& bounds);

enum class Op {
  FullscreenOff,
  Unmaximize,
  SetSize,
  Center,
  Close,
  Show,
  Focus,
  DecorationsOn,
  DecorationsOff,
  Maximize,
  FullscreenOn,
};

struct Step {
  Op op;
  bool answered;  // a failure ends the plan and is the answer; else it is ignored
  Size size{};    // SetSize only
  bool operator==(const Step&) const = default;
};

// The steps for `op` (exact, case-sensitive word); none for an unknown word.
std::optional<std::vector<Step>> plan_window_ctl(std::string_view op, std::optional<double> width,
                                                 std::optional<double> height);

// Carries the plan out in order through `perform`; stops at the first answered failure and
// returns it. Ignored failures do not stop the plan.
vx::Status run_plan(const std::vector<Step>& plan,
                    const std::function<vx::Status(const Step&)>& perform);

}  // namespace velmo::window
