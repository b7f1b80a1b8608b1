// The decisions of velmo_open_window that need no window: which addresses may open, the label a
// page's text becomes and the new window's title. The new window's page script is
// page::further_window_page_script (main/page/script.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "url/url.h"

namespace velmo::window {

inline constexpr char kDefaultWindowLabel[] = "velmo-game";
inline constexpr std::size_t kMaxLabelChars = 48;
// The platform's name in Persian script: the title of a new window when the page gives none.
inline constexpr char kPersianPlatformName[] = "\u0648\u0644\u0645\u0648";

// Parses `url` and admits it only as https on the host of `panel_url`, byte for byte as the URL
// parser serialises hosts (the port is not compared). Errors: "velmo_open_window: no panel
// address", "velmo_open_window: bad address", "velmo_open_window: foreign host refused".
vx::Result<url::Url> admit_window_address(std::string_view url, std::string_view panel_url);

// ASCII letters, digits, "-" and "_" of `label` (or of the default label), at most 48 of them;
// the default label when nothing is kept.
std::string sanitise_window_label(const std::optional<std::string>& label);

// `title` when given (an empty one included), else the Persian platform name.
std::string window_title_or_default(const std::optional<std::string>& title);

}  // namespace velmo::window
