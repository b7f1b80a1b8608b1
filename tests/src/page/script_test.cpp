#include <gtest/gtest.h>

#include <string>

#include "main/app/constants.h"
#include "main/page/desktop_init_script.h"
#include "main/page/script.h"
#include "main/page/script_literal.h"

namespace velmo::page {
namespace {

TEST(ScriptLiteral, EscapesWhatCouldBreakOrHideInAScriptString) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", R"("")"},
      {"https://app.velmo.ir/app/pelarinth?a=1&b='2'",
       R"("https://app.velmo.ir/app/pelarinth?a=1&b='2'")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {std::string("x\0y", 3), R"("x\0y")"},
      {std::string("\0"
                   "1",
                   2),
       R"("\u{0}1")"},  // "\01" would read as an octal escape
      {"\t\r\n", R"("\t\r\n")"},
      {"a b", R"("a b")"},
      {"\u00a0", R"("\u{a0}")"},
      {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
      {"\u2028\u2029", R"("\u{2028}\u{2029}")"},                // line and paragraph separators
      {"\u200b\u200e\ufeff", R"("\u{200b}\u{200e}\u{feff}")"},  // Cf
      {"\u3000", R"("\u{3000}")"},                              // Zs
      {"e\u0301", R"("e\u{301}")"},                             // Grapheme_Extend
      {"\ue000", R"("\u{e000}")"},                              // Co
      {"\U000e0001", R"("\u{e0001}")"},
      {"\u0378", R"("\u{378}")"},  // unassigned
      {"\u067e\u0644\u0627\u0631\u06cc\u0646\u062b \U0001F600",
       "\"\u067e\u0644\u0627\u0631\u06cc\u0646\u062b \U0001F600\""},
      {"a\xffz", "\"a\ufffdz\""},  // not UTF-8: the replacement character
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quote_script_string(c.in), c.out) << ::testing::PrintToString(c.in);
  }
}

TEST(PageScript, AssignsTheGlobalsThenCarriesTheDesktopScript) {
  EXPECT_EQ(
      main_window_page_script("https://app.velmo.ir/x\"y", "fa"),
      "window.__VX_PANEL_URL=\"https://app.velmo.ir/x\\\"y\";\nwindow.__VX_BOOT_LANG=\"fa\";\n" +
          std::string(DESKTOP_INIT_SCRIPT));
  EXPECT_EQ(main_window_page_script("u", ""),
            "window.__VX_PANEL_URL=\"u\";\nwindow.__VX_BOOT_LANG=\"\";\n" +
                std::string(DESKTOP_INIT_SCRIPT));
  EXPECT_EQ(further_window_page_script(),
            "window.__VX_PANEL_URL=" + quote_script_string(app::BUILTIN_PANEL_URL) + ";\n" +
                std::string(DESKTOP_INIT_SCRIPT));
}

TEST(PageScript, DesktopScriptIsBridgeNewlineGuard) {
  EXPECT_EQ(DESKTOP_INIT_SCRIPT,
            std::string(BRIDGE_SCRIPT) + "\n" + std::string(SCOPE_GUARD_SCRIPT));
  EXPECT_NE(BRIDGE_SCRIPT.find("var PLATFORM_DOMAIN = \"" +
                               std::string(velmo::settings::kPlatformDomain) + "\";"),
            std::string_view::npos);
  EXPECT_EQ(BRIDGE_SCRIPT.find('@'), std::string_view::npos);
}

}  // namespace
}  // namespace velmo::page
