/*
 * Splits a version text from the back: the build part at the first "+", the pre-release at the
 * first "-", then three numbers between dots. Each part has its own check. The first to fail ends
 * the parse with an error that quotes the whole input.
 */
#include "semver.h"

#include <charconv>
#include <string>

namespace config::detail {
namespace {

// A numeric identifier: digits only, no leading zero unless it is "0".
bool parse_number(std::string_view text, std::uint64_t& out) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // from_chars stops at the first non-digit, so "3x" is caught by the end check; a number beyond
  // 64 bits sets ec.
  return ec == std::errc() && end == text.data() + text.size();
}

// Dot-separated identifiers of [0-9A-Za-z-], none empty.
bool valid_identifiers(std::string_view text) {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    std::string_view part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (part.empty()) return false;
    for (char c : part) {
      bool ok =
          (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
      if (!ok) return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

vx::Result<host::SemVer> parse_semver(std::string_view text) {
  auto fail = [&] { return vx::err("not a semantic version: \"" + std::string(text) + "\""); };
  host::SemVer v;
  std::string_view core = text;
  // The build part goes first because it may hold a "-": "1.2.3+a-b" has build "a-b" and no
  // pre-release.
  if (std::size_t plus = core.find('+'); plus != std::string_view::npos) {
    v.build = std::string(core.substr(plus + 1));
    if (!valid_identifiers(v.build)) return fail();
    core = core.substr(0, plus);
  }
  if (std::size_t dash = core.find('-'); dash != std::string_view::npos) {
    v.pre = std::string(core.substr(dash + 1));
    if (!valid_identifiers(v.pre)) return fail();
    core = core.substr(0, dash);
  }
  std::size_t dot1 = core.find('.');
  std::size_t dot2 = dot1 == std::string_view::npos ? dot1 : core.find('.', dot1 + 1);
  if (dot2 == std::string_view::npos) return fail();
  if (!parse_number(core.substr(0, dot1), v.major) ||
      !parse_number(core.substr(dot1 + 1, dot2 - dot1 - 1), v.minor) ||
      !parse_number(core.substr(dot2 + 1), v.patch)) {
    return fail();
  }
  return v;
}

}  // namespace config::detail
