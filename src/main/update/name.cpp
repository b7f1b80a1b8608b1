/*
 * Reduces a page-supplied file name to one plain name and picks from its ending how the file is
 * later started. Both sanitise_installer_name and start_with go through installer_kind, so a name
 * is accepted and started by the same suffix table. Nothing here touches the disk or keeps state.
 */
#include "main/update/name.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace velmo::update {

namespace {

// The suffix must already be lower case: only the text's letters are folded, so an upper-case
// table entry would match no name.
bool ends_with_ascii_ci(std::string_view text, std::string_view suffix_lower) {
  if (text.size() < suffix_lower.size()) return false;
  text.remove_prefix(text.size() - suffix_lower.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix_lower[i]) return false;
  }
  return true;
}

bool allowed(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

// In the order the kinds are tried.
constexpr std::array<std::pair<std::string_view, InstallerKind>, 4> kKinds{{
    {".exe", InstallerKind::Exe},
    {".msi", InstallerKind::Msi},
    {".appimage", InstallerKind::AppImage},
    {".deb", InstallerKind::Deb},
}};

}  // namespace

std::optional<InstallerKind> installer_kind(std::string_view name) {
  for (const auto& [suffix, kind] : kKinds) {
    if (ends_with_ascii_ci(name, suffix)) return kind;
  }
  return std::nullopt;
}

vx::Result<std::string> sanitise_installer_name(std::string_view filename) {
  if (auto cut = filename.find_last_of("/\\"); cut != std::string_view::npos) {
    filename.remove_prefix(cut + 1);
  }
  std::string name;
  // Dropped characters close up rather than being replaced: "../My App (1).EXE." has become "My
  // App (1).EXE." by now, turns into "MyApp1.EXE." here and ends as "MyApp1.EXE" below.
  for (char c : filename) {
    if (allowed(c)) name.push_back(c);
  }
  // A name of dots alone, such as "..", becomes empty and is refused.
  const auto first = name.find_first_not_of('.');
  if (first == std::string::npos) {
    name.clear();
  } else {
    name = name.substr(first, name.find_last_not_of('.') - first + 1);
  }
  if (name.empty() || name.size() > kMaxInstallerName) return vx::err("bad installer name");
  // Tested after the dots are trimmed, so ".exe" has become "exe" and matches no kind.
  if (!installer_kind(name)) return vx::err("unsupported installer kind");
  return name;
}

StartWith start_with(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  const auto kind = installer_kind(name);
  if (kind == InstallerKind::Exe || kind == InstallerKind::Msi) return StartWith::Switches;
  if (kind == InstallerKind::AppImage) return StartWith::Execute;
  return StartWith::XdgOpen;
}

std::filesystem::path update_dir() {
  // An empty TMPDIR counts as unset: it would put the download in the working directory.
  const char* tmp = std::getenv("TMPDIR");
  return std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "velmo-update";
}

}  // namespace velmo::update
