/*
 * Checks the argument vector chosen for each kind of installer, then really starts shell scripts
 * that stand in for installers. A started child is not waited for, so the tests learn what it did
 * from a file it writes, polled with a time limit. Failures are compared with the system's own
 * error text, and a marker file shows whether a script ran after all.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "base/fd.h"
#include "support/child_test_support.h"
#include "main/update/start.h"

namespace {

using namespace velmo::update;
using namespace velmo::testing;

using Argv = std::vector<std::string>;

TEST(InstallerStart, ArgvByKind) {
  EXPECT_EQ(installer_argv("/t/Setup.EXE"), (Argv{"/t/Setup.EXE", "/S", "/UPDATE", "/R"}));
  EXPECT_EQ(installer_argv("/t/a.msi"), (Argv{"/t/a.msi", "/S", "/UPDATE", "/R"}));
  EXPECT_EQ(installer_argv("/t/a.AppImage"), (Argv{"/t/a.AppImage"}));
  EXPECT_EQ(installer_argv("/t/a.deb"), (Argv{"xdg-open", "/t/a.deb"}));
  // The path goes through whole, so it starts with "/" and xdg-open cannot take "-x.deb" for an
  // option.
  EXPECT_EQ(installer_argv("/t/-x.deb"), (Argv{"xdg-open", "/t/-x.deb"}));
}

// A file as the updater hands it over: open read-only, close-on-exec.
vx::Fd open_read_only(const std::filesystem::path& file) {
  // Read-only matters: Linux refuses to execute a file that is open for writing.
  return vx::Fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
}

class InstallerStartRun : public ::testing::Test {
 protected:
  TempDir dir_;
  TempDir bin_;
};

TEST_F(InstallerStartRun, AppImageIsMadeExecutableAndRuns) {
  const auto marker = dir_ / "marker";
  const auto app = dir_ / "velmo.AppImage";
  write_file(app, "#!/bin/sh\necho \"started $#\" > '" + marker.string() + "'\n", 0600);
  // The temporary descriptor closes at the end of this statement, so the child cannot depend on
  // the caller keeping it open.
  ASSERT_TRUE(start_installer(app, open_read_only(app).get()));
  struct stat st {};
  ASSERT_EQ(::stat(app.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // Compares the whole content, because the shell creates the marker before echo fills it. The 0
  // shows that the AppImage got no arguments.
  ASSERT_TRUE(eventually([&] { return read_file(marker) == "started 0\n"; }));
  // Nothing here reaps the child, so a zombie left behind would mean start_installer did not
  // arrange for it.
  EXPECT_TRUE(eventually([] { return zombie_children().empty(); }));
}

// The file that runs is the one open as the descriptor, whatever the path names by then.
TEST_F(InstallerStartRun, StartsTheDescriptorNotThePath) {
  const auto marker = dir_ / "marker";
  const auto app = dir_ / "velmo.AppImage";
  const auto swapped = dir_ / "swapped";
  write_file(app, "#!/bin/sh\necho \"checked $0\" > '" + marker.string() + "'\n", 0600);
  write_file(swapped, "#!/bin/sh\necho swapped > '" + marker.string() + "'\n", 0755);
  vx::Fd checked = open_read_only(app);
  // The open descriptor still refers to the first script, while the path now names the second,
  // which is already executable and would run if the path were used.
  std::filesystem::rename(swapped, app);
  ASSERT_TRUE(start_installer(app, checked.get()));
  ASSERT_TRUE(eventually([&] { return !read_file(marker).empty(); }));
  const std::string ran = read_file(marker);
  // A script's $0 is the path its interpreter was given, so this prefix shows it was started
  // through the descriptor.
  EXPECT_EQ(ran.rfind("checked /dev/fd/", 0), 0u) << ran;
}

TEST_F(InstallerStartRun, DebIsHandedToXdgOpen) {
  write_recorder(bin_.path(), "xdg-open", dir_ / "log");
  // bin_ comes first so that the recorder wins over an installed xdg-open.
  PathGuard path(bin_.path().string() + ":/usr/bin:/bin");
  const auto deb = dir_ / "velmo.deb";
  write_file(deb, "deb", 0600);
  ASSERT_TRUE(start_installer(deb, open_read_only(deb).get()));
  ASSERT_TRUE(eventually([&] { return !read_records(dir_ / "log").empty(); }));
  EXPECT_EQ(read_records(dir_ / "log"), (std::vector<Argv>{{deb.string()}}));
  struct stat st {};
  ASSERT_EQ(::stat(deb.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // only an AppImage is made executable
}

// Each fails with the system's error; none is run some other way (through a shell, say).
TEST_F(InstallerStartRun, FailuresAreAnswered) {
  PathGuard path(bin_.path().string());  // no xdg-open anywhere on it
  const std::string ran = (dir_ / "ran").string();
  struct Case {
    std::string name;
    std::string bytes;
    std::string error;
  } cases[] = {
      {"Setup.exe", "#!/bin/sh\ntouch '" + ran + "'\n", "Permission denied"},
      {"setup.MSI", "#!/bin/sh\ntouch '" + ran + "'\n", "Permission denied"},
      {"text.AppImage", "touch '" + ran + "'\n", "Exec format error"},
      {"empty.AppImage", "", "Exec format error"},
  };
  // The first two stay at mode 0600 and are denied. The AppImages are made executable, but without
  // a "#!" line the kernel rejects them, and a fallback to sh would create the "ran" file.
  for (const auto& c : cases) {
    const auto file = dir_ / c.name;
    write_file(file, c.bytes, 0600);
    auto started = start_installer(file, open_read_only(file).get());
    ASSERT_FALSE(started) << c.name;
    EXPECT_EQ(started.error(), "Failed to start installer: " + file.string() + ": " + c.error);
  }
  auto no_opener = start_installer(dir_ / "a.deb", -1);
  ASSERT_FALSE(no_opener);
  EXPECT_EQ(no_opener.error(), "Failed to start installer: xdg-open: No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "ran"));
}

}  // namespace
