// Installer names and kinds: what a page-supplied file name becomes inside the download
// directory, and how a downloaded installer is started.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace velmo::update {

inline constexpr std::size_t kMaxInstallerName = 128;  // bytes, after sanitising

enum class InstallerKind {
  Exe,       // ".exe"
  Msi,       // ".msi"
  AppImage,  // ".appimage"
  Deb,       // ".deb"
};

// The installer kind a name ends with, compared ASCII case-insensitively; none for any other name.
std::optional<InstallerKind> installer_kind(std::string_view name);

// The file name for a page-supplied `filename`: its last part after "/" or "\", only
// A-Z a-z 0-9 . _ - kept, leading and trailing dots removed. Errors: "bad installer name" (empty
// or longer than kMaxInstallerName), "unsupported installer kind". The name keeps its case.
vx::Result<std::string> sanitise_installer_name(std::string_view filename);

// How an installer is started.
enum class StartWith {
  Switches,  // the file itself with "/S", "/UPDATE", "/R" (".exe", ".msi")
  Execute,   // the file itself, made executable first (".appimage")
  XdgOpen,   // `xdg-open` with the file's path (anything else)
};
StartWith start_with(const std::filesystem::path& file);

// The download directory: $TMPDIR (when set) or /tmp, joined with "velmo-update".
std::filesystem::path update_dir();

}  // namespace velmo::update
