/*
 * Starts real programs to check how children are found, launched and waited for. Small shell
 * scripts write what they received into files, which the tests read back; where the child is
 * detached, they poll for that file with a time limit. One test replaces PATH for the whole
 * process and must put it back before its assertions.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "main/commands/app_window_process.h"
#include "main/process/child.h"

namespace velmo::process {
namespace {

TEST(StartDetached, StartsTheProgramWithOneArgumentAndLeavesNoChildBehind) {
  const std::filesystem::path dir = ::testing::TempDir();
  const std::filesystem::path script = dir / "record-args.sh";
  const std::filesystem::path out = dir / "record-args.out";
  // A file left by an earlier run would end the wait below at once and be read as this run's
  // result.
  std::filesystem::remove(out);
  {
    std::ofstream s(script);
    // Writes the argument count and then each argument, every one followed by `|`. The text goes
    // to a temporary name and is moved into place when complete, so the wait below never sees a
    // half-written file.
    s << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" << out.string() << ".tmp\"\n"
      << "mv \"" << out.string() << ".tmp\" \"" << out.string() << "\"\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);

  // The space, the semicolon and `$(x)` would be split or expanded if a shell handled the
  // argument; the record must show it whole.
  ASSERT_TRUE(
      process::start_detached({script.string(), "https://app.velmo.ir/a b;$(x)"}, false).ok());
  // The program is not our child: nothing to wait for, so no zombie can stay.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  // Gives the detached script about two seconds: 200 rounds of 10 ms.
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

// The program is looked up through PATH the way execvp does it, and a file that the kernel will not
// execute fails with the system's error; it is never handed to /bin/sh instead.
TEST(ChildProgram, IsExecutedDirectlyAfterAPathLookup) {
  const std::filesystem::path dir = ::testing::TempDir() + "/velmo-spawn";
  std::filesystem::remove_all(dir);
  const auto ran = dir / "ran";
  // `$0` holds the path that was executed, so the line shows which directory's `prog` ran.
  const std::string records_run = "#!/bin/sh\necho \"$0 $*\" >> '" + ran.string() + "'\n";
  // The word "shell" would appear in the log only if a shell had interpreted this text.
  const std::string shell_text = "echo \"shell $0\" >> '" + ran.string() + "'\n";
  struct Case {
    std::string name;
    // Pairs of a subdirectory and its `prog` (content and permissions), in PATH order. A file
    // without execute permission is passed over for the next entry, but a format error ends the
    // search even though a good program follows.
    std::vector<std::pair<std::string, std::pair<std::string, std::filesystem::perms>>> files;
    std::string error;  // empty: runs the file in the last PATH entry
  } cases[] = {
      {"skips a file that is not executable",
       {{"a", {records_run, std::filesystem::perms::owner_read}},
        {"b", {records_run, std::filesystem::perms::owner_all}}},
       ""},
      {"stops at a text without #!",
       {{"a", {shell_text, std::filesystem::perms::owner_all}},
        {"b", {records_run, std::filesystem::perms::owner_all}}},
       "prog: Exec format error"},
      {"no executable file",
       {{"a", {records_run, std::filesystem::perms::owner_read}}},
       "prog: Permission denied"},
      {"no file", {}, "prog: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir);
    // PATH begins with a directory that does not exist, so the lookup must get past it.
    std::string path = (dir / "none").string();
    for (const auto& [sub, file] : c.files) {
      std::filesystem::create_directories(dir / sub);
      std::ofstream(dir / sub / "prog") << file.first;
      std::filesystem::permissions(dir / sub / "prog", file.second);
      path += ":" + (dir / sub).string();
    }
    // Copied into a string, because the pointer from `getenv` may no longer be valid after
    // `setenv`.
    const std::string saved = std::getenv("PATH");
    ::setenv("PATH", path.c_str(), 1);
    // Both calls run before PATH is restored and before any assertion, so a failing assertion
    // cannot leave the changed PATH to later tests.
    auto waited = process::run_and_wait({"prog", "x"}, false);
    auto started = process::start_detached({"prog", "y"}, false);
    ::setenv("PATH", saved.c_str(), 1);
    std::string expected;
    if (c.error.empty()) {
      ASSERT_TRUE(waited.ok()) << waited.error();
      EXPECT_TRUE(*waited);
      ASSERT_TRUE(started.ok()) << started.error();
      const std::string last = (dir / c.files.back().first / "prog").string();
      // The order is fixed: the "x" run was waited for before the "y" run started.
      expected = last + " x\n" + last + " y\n";
      // The "y" run is detached and may still be writing, so the log is polled until both lines
      // are there.
      for (int i = 0; i < 200; ++i) {
        std::ifstream in(ran);
        if (std::string(std::istreambuf_iterator<char>(in), {}) == expected) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    } else {
      ASSERT_FALSE(waited.ok());
      EXPECT_EQ(waited.error(), c.error);
      ASSERT_FALSE(started.ok());
      EXPECT_EQ(started.error(), c.error);
    }
    // In the failing cases the log does not exist; reading it gives an empty string, which equals
    // the untouched `expected`.
    std::ifstream in(ran);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected);
  }
}

// The program gets the standard streams (output and error on /dev/null when quiet) and no other
// descriptor of the shell, and its exit status is what run_and_wait answers.
TEST(ChildProgram, GetsOnlyTheStandardStreams) {
  const int leaked = ::open("/dev/null", O_RDONLY);  // not close-on-exec
  // A number below 3 would be a standard stream, which the child is meant to have.
  ASSERT_GE(leaked, 3);
  const std::string fd = std::to_string(leaked);
  // `test` succeeds only if the descriptor is absent in the child, so true means it was not
  // inherited.
  EXPECT_TRUE(*process::run_and_wait({"/bin/sh", "-c", "test ! -e /proc/$$/fd/" + fd}, false));
  EXPECT_TRUE(*process::run_and_wait(
      {"/bin/sh", "-c",
       "test \"$(readlink /proc/$$/fd/1)\" = /dev/null && test \"$(readlink /proc/$$/fd/2)\" = "
       "/dev/null"},
      true));
  // A non-zero exit and a death by signal both give a false value, not an error, so dereferencing
  // the result is valid here.
  EXPECT_FALSE(*process::run_and_wait({"/bin/sh", "-c", "exit 3"}, true));
  EXPECT_FALSE(*process::run_and_wait({"/bin/sh", "-c", "kill -9 $$"}, true));
  ::close(leaked);
}

TEST(OwnExecutable, IsThisTestProgram) {
  auto exe = commands::own_executable();
  ASSERT_TRUE(exe.ok());
  // The name of the test binary is fixed here; renaming the build target means changing it too.
  EXPECT_EQ(std::filesystem::path(*exe).filename(), "shell_core_tests");
}

}  // namespace
}  // namespace velmo::process
