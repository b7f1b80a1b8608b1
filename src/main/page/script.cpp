/*
 * Builds each script by joining strings: one assignment line per global, its value passed through
 * host::quote_script_string, then DESKTOP_INIT_SCRIPT, so the globals are already set when the
 * shared script runs.
 */
#include "main/page/script.h"

#include "host/script_literal.h"
#include "main/app/constants.h"
#include "main/page/desktop_init_script.h"

namespace velmo::page {

std::string main_window_page_script(std::string_view panel_url, std::string_view boot_lang) {
  std::string text = "window.__VX_PANEL_URL=" + host::quote_script_string(panel_url) + ";\n";
  text += "window.__VX_BOOT_LANG=" + host::quote_script_string(boot_lang) + ";\n";
  text += DESKTOP_INIT_SCRIPT;
  return text;
}

std::string further_window_page_script() {
  std::string text =
      "window.__VX_PANEL_URL=" + host::quote_script_string(app::BUILTIN_PANEL_URL) + ";\n";
  text += DESKTOP_INIT_SCRIPT;
  return text;
}

}  // namespace velmo::page
