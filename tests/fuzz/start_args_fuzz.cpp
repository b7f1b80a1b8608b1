// The start-up arguments: the input is the command line, its arguments separated by NUL bytes
// (as the kernel hands them over). Properties: the mode follows the exact flags, the state query
// first; the panel address is the built-in one or the first argument as typed, and only an https
// address on the built-in address's host.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "main/app/constants.h"
#include "main/app/start_args.h"
#include "url/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using velmo::app::StartMode;
  const std::string_view input = fuzz::text_of(data, size);
  std::vector<std::string> args;
  for (std::size_t start = 0;;) {
    const std::size_t nul = input.find('\0', start);
    args.emplace_back(input.substr(start, nul == std::string_view::npos ? nul : nul - start));
    if (nul == std::string_view::npos) break;
    start = nul + 1;
  }
  const std::string what = "command line \"" + fuzz::escaped(input) + "\"";

  auto has = [&](std::string_view flag) {
    return std::find(args.begin(), args.end(), flag) != args.end();
  };
  const StartMode expected = has(velmo::app::SIGNIN_STATE_FLAG) ? StartMode::SigninState
                             : has(velmo::app::SIGNOUT_FLAG)    ? StartMode::Signout
                                                                : StartMode::Window;
  FUZZ_CHECK(velmo::app::scan_start_mode(args) == expected, what);

  const std::string panel = velmo::app::choose_panel_url(args);
  if (panel == velmo::app::BUILTIN_PANEL_URL) return 0;
  FUZZ_CHECK(args.size() >= 2 && panel == args[1],
             what + " gives \"" + fuzz::escaped(panel) + "\"");
  auto chosen = velmo::url::parse(panel);
  auto builtin = velmo::url::parse(velmo::app::BUILTIN_PANEL_URL);
  FUZZ_CHECK(chosen.ok() && chosen->scheme == "https" && chosen->host == builtin->host,
             what + " gives \"" + fuzz::escaped(panel) + "\"");
  return 0;
}
