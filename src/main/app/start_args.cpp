#include "main/app/start_args.h"

#include <algorithm>

#include "main/app/constants.h"
#include "main/commands/panel_host.h"
#include "unicode/unicode.h"
#include "url/url.h"

namespace velmo::app {

StartMode scan_start_mode(std::span<const std::string> args) {
  auto has = [&](std::string_view flag) {
    return std::any_of(args.begin(), args.end(), [&](const std::string& a) { return a == flag; });
  };
  if (has(SIGNIN_STATE_FLAG)) return StartMode::SigninState;
  if (has(SIGNOUT_FLAG)) return StartMode::Signout;
  return StartMode::Window;
}

std::string choose_panel_url(std::span<const std::string> args) {
  std::string builtin(BUILTIN_PANEL_URL);
  if (args.size() < 2) return builtin;
  const std::string& candidate = args[1];
  // An argument that is not UTF-8 is never the panel address (it would end up in page script).
  if (!unicode::is_valid_utf8(candidate)) return builtin;
  auto parsed = url::parse(candidate);
  auto reference = url::parse(BUILTIN_PANEL_URL);
  if (!parsed || !reference || !commands::is_https_on_host(*parsed, *reference)) return builtin;
  return candidate;
}

}  // namespace velmo::app
