#include "shared-signin/src/signin_dir.h"

#include <cstdio>
#include <cstdlib>

#include "unicode/unicode.h"

namespace velmo::signin {

std::uint32_t home_hash(std::string_view bytes) {
  std::uint32_t h = 0x84222325u;
  for (unsigned char b : bytes) h = (h ^ b) * 0x1B3u;
  return h;
}

std::filesystem::path signin_dir() {
  if (const char* dir = std::getenv("VELMO_SIGNIN_DIR"); dir && *dir) {
    return std::filesystem::path(dir);
  }
  std::filesystem::path base;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    base = runtime;
  } else if (const char* tmp = std::getenv("TMPDIR")) {
    base = tmp;
  } else {
    base = "/tmp";
  }
  std::string_view home;
  if (const char* h = std::getenv("HOME"); h && unicode::is_valid_utf8(h)) home = h;
  char name[32];
  std::snprintf(name, sizeof name, "velmo-signin-%08x", static_cast<unsigned>(home_hash(home)));
  return base / name;
}

}  // namespace velmo::signin
