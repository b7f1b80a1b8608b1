/*
 * Turns a window command word into ordered steps, then runs them through a callback, so the choice
 * of steps needs no window. Each step carries its own rule on whether its failure counts.
 */
#include "main/window/plan.h"

#include <algorithm>

namespace velmo::window {

Size clamp_size(std::optional<double> width, std::optional<double> height, const Bounds& bounds) {
  auto clamp = [](double value, double lower, double upper) {
    // The argument order matters: a NaN compares false and ends up as `lower`. With kResizeBounds
    // a width of 100 becomes 320 and 9000 becomes 7680.
    return std::min(upper, std::max(lower, value));
  };
  return {clamp(width.value_or(kDefaultWidth), bounds.lower.width, bounds.upper.width),
          clamp(height.value_or(kDefaultHeight), bounds.lower.height, bounds.upper.height)};
}

std::optional<std::vector<Step>> plan_window_ctl(std::string_view op, std::optional<double> width,
                                                 std::optional<double> height) {
  if (op == "size") {
    // Fullscreen and maximised states are left before the resize. Only the resize can fail the
    // command; a failed centring still answers success.
    return std::vector<Step>{{Op::FullscreenOff, false},
                             {Op::Unmaximize, false},
                             {Op::SetSize, true, clamp_size(width, height, kResizeBounds)},
                             {Op::Center, false}};
  }
  if (op == "close") return std::vector<Step>{{Op::Close, true}};
  if (op == "front") return std::vector<Step>{{Op::Show, false}, {Op::Focus, true}};
  if (op == "framed") return std::vector<Step>{{Op::DecorationsOn, true}};
  if (op == "frameless") return std::vector<Step>{{Op::DecorationsOff, true}};
  if (op == "maximize") return std::vector<Step>{{Op::Maximize, true}};
  if (op == "fullscreen") return std::vector<Step>{{Op::FullscreenOn, true}};
  // Not an empty plan, which run_plan would report as success.
  return std::nullopt;
}

vx::Status run_plan(const std::vector<Step>& plan,
                    const std::function<vx::Status(const Step&)>& perform) {
  for (const Step& step : plan) {
    vx::Status done = perform(step);
    if (!done && step.answered) return done;
  }
  return {};
}

}  // namespace velmo::window
