/*
 * Launches a small shell script through `process::start_detached` and reads back the arguments it
 * recorded, then checks that a missing program is reported as an error and that `own_executable`
 * finds the running binary. The launched script is no child of the test, so the test polls for its
 * output file instead of waiting for the process.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "main/app_window_process.h"
#include "main/child_process.h"

namespace velmo::shell {
namespace {

TEST(StartDetached, StartsTheProgramWithOneArgumentAndLeavesNoChildBehind) {
  const std::filesystem::path dir = ::testing::TempDir();
  const std::filesystem::path script = dir / "record-args.sh";
  const std::filesystem::path out = dir / "record-args.out";
  // The wait below ends as soon as this file exists, so an old one has to go first.
  std::filesystem::remove(out);
  {
    std::ofstream s(script);
    // The final `mv` makes the file appear with its whole content. The leading count must be 1:
    // the argument was not split at its space.
    s << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" << out.string() << ".tmp\"\n"
      << "mv \"" << out.string() << ".tmp\" \"" << out.string() << "\"\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);

  ASSERT_TRUE(
      process::start_detached({script.string(), "https://app.velmo.ir/a b;$(x)"}, false).ok());
  // The program is not our child: nothing to wait for, so no zombie can stay.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  // Stops after about two seconds; a script that never ran then shows up as an empty record.
  for (int i = 0; i < 200 && !std::filesystem::exists(out); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream in(out);
  std::string recorded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(recorded, "1|https://app.velmo.ir/a b;$(x)|");
}

TEST(StartDetached, ReportsAProgramThatCannotStart) {
  auto st =
      process::start_detached({"/nonexistent/velmo-pelarinth", "https://app.velmo.ir/"}, false);
  ASSERT_FALSE(st.ok());
  EXPECT_FALSE(st.error().empty());
}

TEST(OwnExecutable, IsThisTestProgram) {
  auto exe = own_executable();
  ASSERT_TRUE(exe.ok());
  // Depends on the name given to the test binary by the build.
  EXPECT_EQ(std::filesystem::path(*exe).filename(), "shell_core_tests");
}

}  // namespace
}  // namespace velmo::shell
