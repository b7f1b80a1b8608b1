// Where the main window opens: the start address as an external address when it begins with the
// bytes "http", else the app-local placeholder page.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "base/result.h"
#include "url/url.h"

namespace velmo::app {

inline constexpr std::string_view PLACEHOLDER_PAGE = "index.html";

struct AppLocalPage {
  std::string path;
};
using StartTarget = std::variant<url::Url, AppLocalPage>;

// True when `text` is at least 4 bytes long and begins with the lower-case bytes "http".
bool begins_with_http(std::string_view text);

// The main window's target for `start_address`. An address that begins with "http" but does not
// parse is an error "invalid start address: <parser's reason>".
vx::Result<StartTarget> start_target(std::string_view start_address);

}  // namespace velmo::app
