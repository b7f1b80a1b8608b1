/*
 * Checks two separate readings of the locale variables, with each row's variables handed over
 * through fake_env instead of the process's environment. window_title trims values and lets
 * LANGUAGE refine the choice, while boot_language does neither. The same input can therefore give
 * different answers: LC_ALL=C with a Persian LANG yields the English title but the boot language
 * "fa".
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/fake_env.h"
#include "main/app/boot_language.h"
#include "main/app/window_title.h"

namespace velmo::app {
namespace {

using Vars = std::map<std::string, std::string>;
using testing::fake_env;

// A blank or non-UTF-8 variable is passed over for the next one. Under a real locale the first
// non-blank entry of LANGUAGE decides, so "en:fa" beats fa_IR; under "C" or "POSIX" it is ignored.
TEST(WindowTitle, FollowsTheLocaleAndLanguage) {
  const std::string en(TITLE_ENGLISH), fa(TITLE_PERSIAN);
  struct Case {
    Vars vars;
    std::string title;
  } cases[] = {
      {{}, en},
      {{{"LANGUAGE", "fa"}}, en},  // no locale: LANGUAGE is not consulted
      {{{"LANG", "fa_IR.UTF-8"}}, fa},
      {{{"LC_ALL", "C"}, {"LANG", "fa_IR.UTF-8"}}, en},
      {{{"LC_ALL", "   "}, {"LANG", "fa_IR.UTF-8"}}, fa},
      {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "fa"}}, en},
      {{{"LANG", "POSIX"}, {"LANGUAGE", "fa"}}, en},
      {{{"LANG", "c"}}, en},
      {{{"LANG", "c"}, {"LANGUAGE", "fa"}}, fa},  // lower-case c is no "C": the tag decides
      {{{"LANG", "fa_IR.UTF-8"}, {"LANGUAGE", "en:fa"}}, en},
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", ":fa"}}, fa},
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", " : \t:fa_IR"}}, fa},
      {{{"LANG", "fa_IR.UTF-8"}, {"LANGUAGE", "\xff"}}, fa},
      {{{"LANG", "fa_IR.UTF-8"}, {"LANGUAGE", "::"}}, fa},
      {{{"LANG", " \u00a0fa_IR\n"}}, fa},
      {{{"LC_MESSAGES", "fa_IR"}, {"LANG", "en_US"}}, fa},
      {{{"LC_ALL", "\xff"}, {"LANG", "fa"}}, fa},  // not UTF-8: absent
  };
  for (const auto& c : cases) {
    // The leading colons are needed: inside velmo::app, plain testing finds the namespace that
    // holds fake_env.
    EXPECT_EQ(window_title(fake_env(c.vars)), c.title) << ::testing::PrintToString(c.vars);
  }
}

TEST(BootLanguage, TwoBytesFromTheFirstFittingVariable) {
  struct Case {
    Vars vars;
    std::string lang;
  } cases[] = {
      {{}, ""},
      {{{"LANG", "fa_IR.UTF-8"}}, "fa"},
      {{{"LC_ALL", "C"}, {"LANG", "fa_IR.UTF-8"}}, "fa"},
      {{{"LC_ALL", "POSIX"}, {"LANG", "fa_IR"}}, "fa"},
      {{{"LC_ALL", "C.UTF-8"}, {"LANG", "fa_IR"}}, "fa"},  // "C" is one byte
      {{{"LC_ALL", " de_DE"}, {"LANG", "fa_IR"}}, "fa"},   // nothing is trimmed
      {{{"LC_MESSAGES", "de@euro"}, {"LANG", "fa"}}, "de"},
      {{{"LANG", "EN_us"}}, "en"},
      {{{"LANG", "\u00e4"}}, "\u00e4"},  // two UTF-8 bytes
      {{{"LANG", "\u00c4"}}, "\u00e4"},
      {{{"LANG", "\u2126"}}, "\u03c9"},  // three bytes, lower-cased to two: the length counts after
      {{{"LANG", "a\u0130"}}, ""},       // full lower-casing: U+0130 becomes "i" and U+0307
      {{{"LANG", "pt-BR"}}, "pt"},
      {{{"LANG", "fas"}}, ""},
      {{{"LANGUAGE", "fa"}}, ""},
      {{{"LC_ALL", "\xff\xfe"}, {"LANG", "fa"}}, "fa"},
      {{{"LC_ALL", ""}, {"LANG", "fa"}}, "fa"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(boot_language(fake_env(c.vars)), c.lang) << ::testing::PrintToString(c.vars);
  }
}

}  // namespace
}  // namespace velmo::app
