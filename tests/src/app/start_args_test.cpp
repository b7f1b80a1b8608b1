/*
 * Runs tables of argument lists through two independent readers of the command line.
 * scan_start_mode considers every position, the program name included, whereas choose_panel_url
 * looks only at the argument after the program name. Neither table expects an error: what does not
 * fit gives the Window mode or BUILTIN_PANEL_URL.
 */
#include "main/app/start_args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/app/constants.h"

namespace velmo::app {
namespace {

using Args = std::vector<std::string>;

// Finding the sign-out flag must not end the scan, because a sign-in-state flag behind it still
// takes over. Arguments are compared whole, so a suffix such as "=1" or a leading space makes them
// ordinary ones.
TEST(StartMode, FlagsAreExactArgumentsAnywhereAndStateWins) {
  struct Case {
    Args args;
    StartMode mode;
  } cases[] = {
      {{"velmo-pelarinth"}, StartMode::Window},
      {{"velmo-pelarinth", "https://app.velmo.ir/x", "--velmo-signout"}, StartMode::Signout},
      {{"velmo-pelarinth", "--velmo-signout", "--velmo-signin-state"}, StartMode::SigninState},
      {{"velmo-pelarinth", "--velmo-signin-state", "--velmo-signout"}, StartMode::SigninState},
      {{"--velmo-signout"}, StartMode::Signout},  // the program name counts too
      {{"x", "--velmo-signout=1"}, StartMode::Window},
      {{"x", "--VELMO-SIGNOUT"}, StartMode::Window},
      {{"x", " --velmo-signout"}, StartMode::Window},
      {{"x", "--velmo-signin-stat"}, StartMode::Window},
      {{"x", "--velmo-signin-state\xff"}, StartMode::Window},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scan_start_mode(c.args), c.mode) << ::testing::PrintToString(c.args);
  }
}

TEST(PanelAddress, AcceptsHttpsOnThePanelHostExactlyAsTyped) {
  const std::string builtin(BUILTIN_PANEL_URL);
  struct Case {
    Args args;
    std::string expected;
  } cases[] = {
      {{"p"}, builtin},
      {{"p", "https://app.velmo.ir:8443/app/other?x=1#f"},
       "https://app.velmo.ir:8443/app/other?x=1#f"},
      {{"p", "HTTPS://APP.VELMO.IR/app/pelarinth"}, "HTTPS://APP.VELMO.IR/app/pelarinth"},
      {{"p", "  https://app.velmo.ir/a b\"c\\"}, "  https://app.velmo.ir/a b\"c\\"},
      {{"p", "https://user:pw@app.velmo.ir/"}, "https://user:pw@app.velmo.ir/"},
      {{"p", "http://app.velmo.ir/app/pelarinth"}, builtin},
      {{"p", "https://evil.example/app/pelarinth"}, builtin},
      {{"p", "https://app.velmo.ir.evil.example/"}, builtin},
      {{"p", "https://velmo.ir/"}, builtin},
      {{"p", "/app/pelarinth"}, builtin},
      {{"p", "no url at all"}, builtin},
      {{"p", "--velmo-signout=1"}, builtin},
      {{"p", "https://app.velmo.ir/\xff"}, builtin},
      {{"p", "http://x", "https://app.velmo.ir/app/pelarinth"}, builtin},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose_panel_url(c.args), c.expected) << ::testing::PrintToString(c.args);
  }
}

}  // namespace
}  // namespace velmo::app
