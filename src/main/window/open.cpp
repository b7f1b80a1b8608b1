/*
 * Settles what a new window may be given before one exists: the address goes through the shared
 * panel-host check with this command's own error texts, while label and title fall back to
 * defaults.
 */
#include "main/window/open.h"

#include "main/commands/panel_host.h"

namespace velmo::window {

vx::Result<url::Url> admit_window_address(std::string_view url, std::string_view panel_url) {
  return commands::admit_on_panel_host(url, panel_url,
                                       {.no_panel = "velmo_open_window: no panel address",
                                        .bad_address = "velmo_open_window: bad address",
                                        .foreign_host = "velmo_open_window: foreign host refused"});
}

std::string sanitise_window_label(const std::optional<std::string>& label) {
  std::string kept;
  for (char c : label ? std::string_view(*label) : std::string_view(kDefaultWindowLabel)) {
    // Counts kept characters, so dropped ones do not use up the limit.
    if (kept.size() == kMaxLabelChars) break;
    // Explicit ranges do not depend on the locale, and the bytes of non-ASCII UTF-8 characters
    // fail them all.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_') {
      kept.push_back(c);
    }
  }
  return kept.empty() ? std::string(kDefaultWindowLabel) : kept;
}

std::string window_title_or_default(const std::optional<std::string>& title) {
  return title ? *title : std::string(kPersianPlatformName);
}

}  // namespace velmo::window
