#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/child_test_support.h"
#include "update_start.h"

namespace {

using namespace velmo::update;
using namespace velmo::testing;

using Argv = std::vector<std::string>;

TEST(InstallerStart, ArgvByKind) {
  EXPECT_EQ(installer_argv("/t/Setup.EXE"), (Argv{"/t/Setup.EXE", "/S", "/UPDATE", "/R"}));
  EXPECT_EQ(installer_argv("/t/a.msi"), (Argv{"/t/a.msi", "/S", "/UPDATE", "/R"}));
  EXPECT_EQ(installer_argv("/t/a.AppImage"), (Argv{"/t/a.AppImage"}));
  EXPECT_EQ(installer_argv("/t/a.deb"), (Argv{"xdg-open", "/t/a.deb"}));
  EXPECT_EQ(installer_argv("/t/-x.deb"), (Argv{"xdg-open", "/t/-x.deb"}));
}

class InstallerStartRun : public ::testing::Test {
 protected:
  TempDir dir_;
  TempDir bin_;
};

TEST_F(InstallerStartRun, AppImageIsMadeExecutableAndRuns) {
  const auto marker = dir_ / "marker";
  const auto app = dir_ / "velmo.AppImage";
  write_file(app, "#!/bin/sh\necho \"started $#\" > '" + marker.string() + "'\n", 0644);
  ASSERT_TRUE(start_installer(app));
  struct stat st {};
  ASSERT_EQ(::stat(app.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  ASSERT_TRUE(eventually([&] { return read_file(marker) == "started 0\n"; }));
  EXPECT_TRUE(eventually([] { return zombie_children().empty(); }));
}

TEST_F(InstallerStartRun, DebIsHandedToXdgOpen) {
  write_recorder(bin_.path(), "xdg-open", dir_ / "log");
  PathGuard path(bin_.path().string() + ":/usr/bin:/bin");
  const auto deb = dir_ / "velmo.deb";
  write_file(deb, "deb", 0644);
  ASSERT_TRUE(start_installer(deb));
  ASSERT_TRUE(eventually([&] { return !read_records(dir_ / "log").empty(); }));
  EXPECT_EQ(read_records(dir_ / "log"), (std::vector<Argv>{{deb.string()}}));
  struct stat st {};
  ASSERT_EQ(::stat(deb.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);  // only an AppImage is made executable
}

TEST_F(InstallerStartRun, FailuresAreAnswered) {
  PathGuard path(bin_.path().string());  // no xdg-open anywhere on it
  for (const char* name : {"Setup.exe", "setup.MSI"}) {
    const auto file = dir_ / name;
    write_file(file, "#!/bin/sh\ntouch '" + (dir_ / "ran").string() + "'\n", 0644);
    auto started = start_installer(file);
    ASSERT_FALSE(started) << name;
    EXPECT_EQ(started.error().rfind("Failed to start installer: ", 0), 0u) << started.error();
    EXPECT_NE(started.error().find("Permission denied"), std::string::npos) << started.error();
  }
  auto no_opener = start_installer(dir_ / "a.deb");
  ASSERT_FALSE(no_opener);
  EXPECT_NE(no_opener.error().find("xdg-open"), std::string::npos) << no_opener.error();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "ran"));
}

}  // namespace
