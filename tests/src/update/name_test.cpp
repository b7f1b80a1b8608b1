/*
 * Checks how an installer's file name is cleaned, how its extension decides the way it is started,
 * and where downloads go. The first two tests walk tables, so a new rule is usually one more row.
 * The last one changes TMPDIR for the whole process and puts it back at the end, because other
 * tests in the same binary also build paths from it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "main/update/name.h"

namespace {

using namespace velmo::update;

TEST(InstallerName, Sanitises) {
  struct Case {
    std::string filename, expected;  // expected "" + error text in `error`
    std::string error;
  } cases[] = {
      {"C:\\Users\\me\\Downloads\\Velmo Setup.EXE", "VelmoSetup.EXE", ""},
      {"velmo-1.2.AppImage", "velmo-1.2.AppImage", ""},
      {"../../etc/velmo.deb", "velmo.deb", ""},
      {"/abs/path/x.msi", "x.msi", ""},
      {"..velmo.deb..", "velmo.deb", ""},
      {"v\xc3\xa9lmo_\xd9\x88.deb", "vlmo_.deb", ""},
      {"a;b|c$(d).deb", "abcd.deb", ""},
      {".deb", "", "unsupported installer kind"},
      {"velmo.tar.gz", "", "unsupported installer kind"},
      {"velmo.exe.txt", "", "unsupported installer kind"},
      {"", "", "bad installer name"},
      {"...", "", "bad installer name"},
      {"dir/", "", "bad installer name"},
      {"dir\\", "", "bad installer name"},
      {"\xd9\x88\xd9\x84", "", "bad installer name"},
      {std::string(124, 'a') + ".deb", std::string(124, 'a') + ".deb", ""},
      {std::string(125, 'a') + ".deb", "", "bad installer name"},
      {"." + std::string(124, 'a') + ".deb.", std::string(124, 'a') + ".deb", ""},
  };
  // The limit counts the cleaned name: 124 letters plus ".deb" make 128 characters and pass, 125
  // make 129 and fail. The last row has 130 characters but passes, since its outer dots go first.
  for (const auto& c : cases) {
    auto name = sanitise_installer_name(c.filename);
    if (c.error.empty()) {
      // Has to be an ASSERT, as the next line dereferences the result. The streamed error text is
      // evaluated only on failure.
      ASSERT_TRUE(name) << c.filename << ": " << name.error();
      EXPECT_EQ(*name, c.expected);
    } else {
      ASSERT_FALSE(name) << c.filename;
      EXPECT_EQ(name.error(), c.error) << c.filename;
    }
  }
}

TEST(InstallerName, KindsAndHowTheyStart) {
  struct Case {
    std::string_view path;
    std::optional<InstallerKind> kind;
    StartWith start;
  } cases[] = {
      {"/t/a.exe", InstallerKind::Exe, StartWith::Switches},
      {"/t/a.ExE", InstallerKind::Exe, StartWith::Switches},
      {"/t/a.MSI", InstallerKind::Msi, StartWith::Switches},
      {"/t/a.appimage", InstallerKind::AppImage, StartWith::Execute},
      {"/t/Velmo.AppImage", InstallerKind::AppImage, StartWith::Execute},
      {"/t/a.deb", InstallerKind::Deb, StartWith::XdgOpen},
      {"/t/a.DEB", InstallerKind::Deb, StartWith::XdgOpen},
      {"/t/", std::nullopt, StartWith::XdgOpen},
      {"/t/a.rpm", std::nullopt, StartWith::XdgOpen},
  };
  for (const auto& c : cases) {
    // "/t/" has an empty file name, so it covers a path with no installer in it: no kind, and the
    // XdgOpen fallback.
    const std::string name = std::filesystem::path(c.path).filename().string();
    EXPECT_EQ(installer_kind(name), c.kind) << c.path;
    EXPECT_EQ(start_with(c.path), c.start) << c.path;
  }
}

TEST(InstallerName, DownloadDirectoryFollowsTmpdir) {
  const char* saved = std::getenv("TMPDIR");
  // Copied because the setenv calls below may invalidate the pointer getenv gave.
  const std::string keep = saved ? saved : "";
  setenv("TMPDIR", "/var/tmp/x", 1);
  EXPECT_EQ(update_dir(), "/var/tmp/x/velmo-update");
  setenv("TMPDIR", "", 1);
  EXPECT_EQ(update_dir(), "/tmp/velmo-update");
  unsetenv("TMPDIR");
  EXPECT_EQ(update_dir(), "/tmp/velmo-update");
  // If TMPDIR was unset at the start, the unsetenv above has already restored that.
  if (saved) setenv("TMPDIR", keep.c_str(), 1);
}

}  // namespace
