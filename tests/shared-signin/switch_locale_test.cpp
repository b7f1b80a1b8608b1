// The shared sign-in switch and the Persian language-tag test.
#include <gtest/gtest.h>

#include "env_guard.h"
#include "shared-signin/locale_tag.h"
#include "shared-signin/signin_switch.h"

namespace velmo::signin {
namespace {

// Each row expects the switch on unless the value, stripped of surrounding white space, is exactly
// one zero. So "\t0\r\n" turns it off, while "00", "false" and an empty value leave it on.
TEST(SharedSigninSwitch, OnlyZeroTurnsItOff) {
  struct Case {
    std::optional<std::string> value;
    bool enabled;
  };
  // The last literal is written in two pieces because a hex escape swallows each hex digit after
  // it: "\xA0" followed directly by 0 would be read as one escape.
  const Case cases[] = {
      {std::nullopt, true},
      {"0", false},
      {" 0 ", false},
      {"0\n", false},
      {"\t0\r\n", false},
      {"", true},
      {"00", true},
      {"no", true},
      {"false", true},
      {"off", true},
      {"1", true},
      {"\xFF", true},
      {"0\xFF", true},
      {"\xC2\xA0"
       "0\xE2\x80\x83",
       false},  // Unicode White_Space
  };
  for (const auto& c : cases) {
    // Built inside the loop, so the guard of one row is destroyed before the next row sets its
    // value.
    testing::EnvGuard env;
    env.set("VELMO_SHARED_SIGNIN", c.value);
    EXPECT_EQ(shared_signin_enabled(), c.enabled) << (c.value ? *c.value : "(unset)");
  }
}

// The name is what stands before the first separator, after trimming and ignoring case: "Fa.UTF-8"
// gives "Fa" and matches, "_fa" gives an empty name and does not.
TEST(PersianTag, MatchesTheFiveNamesBeforeTheFirstSeparator) {
  struct Case {
    std::string text;
    bool persian;
  };
  const Case cases[] = {
      {"fa_IR.UTF-8", true},
      {"fa-IR", true},
      {"FA", true},
      {"per", true},
      {"fas", true},
      {"  pes  ", true},
      {"prs_AF", true},
      {"fa@latin", true},
      {"Fa.UTF-8", true},
      {"\u2003fa\u3000", true},
      {"far", false},
      {"persian", false},
      {"en_US.UTF-8", false},
      {"C", false},
      {"", false},
      {"   ", false},
      {"_fa", false},
      {"f a", false},
      {"f\u0430", false},       // Cyrillic a
      {"\uFF26\uFF21", false},  // full-width FA
      {"fa\xFF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_persian_tag(c.text), c.persian) << c.text;
}

}  // namespace
}  // namespace velmo::signin
