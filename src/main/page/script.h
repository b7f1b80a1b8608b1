// The texts injected at document start into the top frame of the shell's windows: the window's
// globals, then DESKTOP_INIT_SCRIPT.
#pragma once

#include <string>
#include <string_view>

namespace velmo::page {

// The main window: window.__VX_PANEL_URL and window.__VX_BOOT_LANG, each on a line of its own.
std::string main_window_page_script(std::string_view panel_url, std::string_view boot_lang);

// Further windows (velmo_open_window): window.__VX_PANEL_URL only, set to BUILTIN_PANEL_URL.
std::string further_window_page_script();

}  // namespace velmo::page
