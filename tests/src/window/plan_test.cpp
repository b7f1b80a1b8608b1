/*
 * Checks how a control word becomes a list of window steps, how sizes are clamped, and how a list
 * is carried out when steps fail. Each step carries a flag that says whether its failure is
 * answered or ignored. The first two tests look at plans as plain data; the last runs them against
 * a recorder, so no window is needed.
 */
#include <gtest/gtest.h>

#include <string>

#include "main/window/plan.h"

namespace {

using namespace velmo::window;
using Plan = std::vector<velmo::window::Step>;

TEST(WindowCtlPlan, StepsForEachWord) {
  // Fullscreen and maximised states are left before the size is set. Only the SetSize step has the
  // flag on, as the other three are best effort.
  const Plan size{{Op::FullscreenOff, false},
                  {Op::Unmaximize, false},
                  {Op::SetSize, true, {1280, 800}},
                  {Op::Center, false}};
  struct Case {
    std::string_view op;
    std::optional<Plan> plan;
  } cases[] = {
      {"size", size},
      {"close", Plan{{velmo::window::Op::Close, true}}},
      {"front", Plan{{velmo::window::Op::Show, false}, {velmo::window::Op::Focus, true}}},
      {"framed", Plan{{Op::DecorationsOn, true}}},
      {"frameless", Plan{{Op::DecorationsOff, true}}},
      {"maximize", Plan{{Op::Maximize, true}}},
      {"fullscreen", Plan{{Op::FullscreenOn, true}}},
      {"Size", std::nullopt},
      {"close ", std::nullopt},
      {"maximise", std::nullopt},
      {"", std::nullopt},
      {std::string_view("front\0", 6), std::nullopt},
  };
  // This loop passes 100 x 100, which "size" clamps to 320 x 240, so its plan must differ from the
  // 1280 x 800 one in the table. Every other row must match exactly, including the refused words:
  // matching is case-sensitive and counts a trailing space or NUL.
  for (const auto& c : cases)
    EXPECT_EQ(plan_window_ctl(c.op, 100, 100) == c.plan, c.op != "size") << c.op;
  // "size" uses the sizes; the other words ignore them.
  EXPECT_EQ(plan_window_ctl("size", std::nullopt, std::nullopt), size);
  EXPECT_EQ(plan_window_ctl("close", 1, 2), (Plan{{Op::Close, true}}));
}

TEST(WindowCtlPlan, SizeClamps) {
  struct Case {
    std::optional<double> width, height;
    Size expected;
  } cases[] = {
      {std::nullopt, std::nullopt, {1280, 800}},
      {100, 100, {320, 240}},
      {10000, 5000, {7680, 4320}},
      {1000.5, 600.25, {1000.5, 600.25}},
      {-5, 0, {320, 240}},
      {320, 4320, {320, 4320}},
  };
  for (const auto& c : cases) {
    auto plan = velmo::window::plan_window_ctl("size", c.width, c.height);
    ASSERT_TRUE(plan);
    // Index 2 is the SetSize step, after FullscreenOff and Unmaximize; reordering the plan breaks
    // this.
    EXPECT_EQ((*plan)[2].size, c.expected) << c.width.value_or(-1) << "x" << c.height.value_or(-1);
  }
  // New windows share the 1280 x 800 default but have a higher minimum, 480 x 360. Each side is
  // clamped by itself, and fractions within the bounds are kept: 9000.5 x 359.5 becomes 7680 x
  // 360, while 480.5 x 4319.5 is unchanged.
  EXPECT_EQ(velmo::window::clamp_size(std::nullopt, std::nullopt, velmo::window::kNewWindowBounds),
            (velmo::window::Size{1280, 800}));
  EXPECT_EQ(velmo::window::clamp_size(100, 100, velmo::window::kNewWindowBounds),
            (velmo::window::Size{480, 360}));
  EXPECT_EQ(velmo::window::clamp_size(9000.5, 359.5, velmo::window::kNewWindowBounds),
            (velmo::window::Size{7680, 360}));
  EXPECT_EQ(velmo::window::clamp_size(480.5, 4319.5, velmo::window::kNewWindowBounds),
            (velmo::window::Size{480.5, 4319.5}));
}

// Runs a plan against a recorder that fails the steps in `failing`.
std::pair<std::vector<velmo::window::Op>, std::string> run(std::string_view op,
                                                           std::vector<velmo::window::Op> failing) {
  std::vector<velmo::window::Op> done;
  // The plan is dereferenced unchecked, so op must be a known word.
  auto status =
      run_plan(*velmo::window::plan_window_ctl(op, std::nullopt, std::nullopt), [&](const Step& s) {
        // Recorded before the failure is decided, so a failing step still appears in the list.
        done.push_back(s.op);
        for (Op f : failing) {
          // The message carries the enumerator's number, so the "failed N" texts below depend on
          // the order of Op.
          if (f == s.op)
            return vx::Status(vx::err("failed " + std::to_string(static_cast<int>(f))));
        }
        return vx::Status();
      });
  return {done, status ? "" : status.error()};
}

TEST(WindowCtlPlan, IgnoredAndAnsweredFailures) {
  using R = std::pair<std::vector<velmo::window::Op>, std::string>;
  const std::vector<velmo::window::Op> all_size{
      velmo::window::Op::FullscreenOff, velmo::window::Op::Unmaximize, velmo::window::Op::SetSize,
      velmo::window::Op::Center};
  EXPECT_EQ(run("size", {}), (R{all_size, ""}));
  EXPECT_EQ(run("size", {Op::FullscreenOff, Op::Unmaximize, Op::Center}), (R{all_size, ""}));
  // An answered failure ends the run: Center is never reached.
  EXPECT_EQ(run("size", {Op::SetSize}),
            (R{{velmo::window::Op::FullscreenOff, velmo::window::Op::Unmaximize,
                velmo::window::Op::SetSize},
               "failed 2"}));
  EXPECT_EQ(run("front", {velmo::window::Op::Show}),
            (R{{velmo::window::Op::Show, velmo::window::Op::Focus}, ""}));
  // Both steps fail, but Show is ignored, so the answer is the one from Focus.
  EXPECT_EQ(run("front", {velmo::window::Op::Show, velmo::window::Op::Focus}),
            (R{{velmo::window::Op::Show, velmo::window::Op::Focus}, "failed 6"}));
  EXPECT_EQ(run("close", {velmo::window::Op::Close}), (R{{velmo::window::Op::Close}, "failed 4"}));
  EXPECT_EQ(run("fullscreen", {velmo::window::Op::FullscreenOn}),
            (R{{velmo::window::Op::FullscreenOn}, "failed 10"}));
}

}  // namespace
