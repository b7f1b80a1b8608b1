#include "main/app/window_title.h"

#include <optional>

#include "shared-signin/locale_tag.h"
#include "unicode/unicode.h"

namespace velmo::app {
namespace {

std::optional<std::string> locale(const EnvLookup& env) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    auto value = env_utf8(env, name);
    if (!value) continue;
    std::string_view trimmed = unicode::trim_white_space(*value);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return std::nullopt;
}

std::optional<std::string> first_language(const EnvLookup& env) {
  auto value = env_utf8(env, "LANGUAGE");
  if (!value) return std::nullopt;
  std::string_view rest = unicode::trim_white_space(*value);
  while (true) {
    const auto colon = rest.find(':');
    std::string_view item = unicode::trim_white_space(rest.substr(0, colon));
    if (!item.empty()) return std::string(item);
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace

std::string window_title(const EnvLookup& env) {
  auto loc = locale(env);
  if (!loc || *loc == "C" || *loc == "POSIX" || loc->starts_with("C.")) {
    return std::string(TITLE_ENGLISH);
  }
  const std::string tag = first_language(env).value_or(*loc);
  return std::string(velmo::signin::is_persian_tag(tag) ? TITLE_PERSIAN : TITLE_ENGLISH);
}

}  // namespace velmo::app
