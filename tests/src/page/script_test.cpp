/*
 * Compares the scripts built for the main window and for further windows with their full expected
 * text. Both are global assignments followed by the desktop script, which is itself the bridge
 * script, a newline and the scope guard.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/script_literal.h"
#include "main/app/constants.h"
#include "main/page/desktop_init_script.h"
#include "main/page/script.h"

namespace velmo::page {
namespace {

TEST(PageScript, AssignsTheGlobalsThenCarriesTheDesktopScript) {
  EXPECT_EQ(
      main_window_page_script("https://app.velmo.ir/x\"y", "fa"),
      "window.__VX_PANEL_URL=\"https://app.velmo.ir/x\\\"y\";\nwindow.__VX_BOOT_LANG=\"fa\";\n" +
          std::string(DESKTOP_INIT_SCRIPT));
  // An empty language is still assigned, as an empty string.
  EXPECT_EQ(main_window_page_script("u", ""),
            "window.__VX_PANEL_URL=\"u\";\nwindow.__VX_BOOT_LANG=\"\";\n" +
                std::string(DESKTOP_INIT_SCRIPT));
  // Further windows get the built-in panel address and no language assignment at all.
  EXPECT_EQ(further_window_page_script(),
            "window.__VX_PANEL_URL=" + host::quote_script_string(app::BUILTIN_PANEL_URL) + ";\n" +
                std::string(DESKTOP_INIT_SCRIPT));
}

TEST(PageScript, DesktopScriptIsBridgeNewlineGuard) {
  EXPECT_EQ(DESKTOP_INIT_SCRIPT,
            std::string(BRIDGE_SCRIPT) + "\n" + std::string(SCOPE_GUARD_SCRIPT));
  // Ties the script to the settings constant: changing the domain in only one of them fails here.
  EXPECT_NE(BRIDGE_SCRIPT.find("var PLATFORM_DOMAIN = \"" +
                               std::string(velmo::settings::kPlatformDomain) + "\";"),
            std::string_view::npos);
  EXPECT_EQ(BRIDGE_SCRIPT.find('@'), std::string_view::npos);
}

}  // namespace
}  // namespace velmo::page
