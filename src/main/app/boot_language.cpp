#include "main/app/boot_language.h"

#include <string_view>

#include "unicode/unicode.h"

namespace velmo::app {

std::string boot_language(const EnvLookup& env) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    auto value = env_utf8(env, name);
    if (!value) continue;
    std::string_view piece(*value);
    piece = piece.substr(0, piece.find_first_of("_.-@"));
    std::string lower = unicode::to_lower(piece);
    if (lower.size() == 2) return lower;
  }
  return {};
}

}  // namespace velmo::app
