// Installer names and kinds against a reference that follows the rules plainly: the part after
// the last "/" or "\", only A-Z a-z 0-9 . _ - kept, dots removed at both ends, 1 to 128 bytes, and
// one of the four kinds at the end (ASCII case-insensitively).
#include <string>

#include "fuzz_check.h"
#include "main/update/name.h"

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool ends_with(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

vx::Result<std::string> reference_sanitise(std::string_view filename) {
  std::string_view last = filename;
  for (std::size_t i = 0; i < filename.size(); ++i) {
    if (filename[i] == '/' || filename[i] == '\\') last = filename.substr(i + 1);
  }
  std::string kept;
  for (char c : last) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
        c == '_' || c == '-') {
      kept += c;
    }
  }
  while (!kept.empty() && kept.front() == '.') kept.erase(0, 1);
  while (!kept.empty() && kept.back() == '.') kept.pop_back();
  if (kept.empty() || kept.size() > 128) return vx::err("bad installer name");
  const std::string l = lower(kept);
  if (!ends_with(l, ".exe") && !ends_with(l, ".msi") && !ends_with(l, ".appimage") &&
      !ends_with(l, ".deb")) {
    return vx::err("unsupported installer kind");
  }
  return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view filename = fuzz::text_of(data, size);
  const auto ours = velmo::update::sanitise_installer_name(filename);
  const auto reference = reference_sanitise(filename);
  const std::string what = "\"" + fuzz::escaped(filename) + "\" gives \"" +
                           fuzz::escaped(ours ? *ours : ours.error()) + "\", the reference \"" +
                           fuzz::escaped(reference ? *reference : reference.error()) + "\"";
  FUZZ_CHECK(ours.ok() == reference.ok(), what);
  if (!ours) {
    FUZZ_CHECK(ours.error() == reference.error(), what);
    return 0;
  }
  FUZZ_CHECK(*ours == *reference, what);
  FUZZ_CHECK(velmo::update::installer_kind(*ours).has_value(), what);
  (void)velmo::update::start_with(velmo::update::update_dir() / *ours);
  return 0;
}
