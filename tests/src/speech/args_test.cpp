/*
 * Checks the pure functions that prepare speech: cutting the text, recognising blank text, turning
 * a rate into a number and building argument lists. Nothing is started here; inputs are compared
 * with exact results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "main/speech/args.h"

namespace {

using namespace velmo::speech;
using Argv = std::vector<std::string>;

// Repeats a byte sequence, so `n` counts characters even when `unit` takes several bytes.
std::string repeat(std::string_view unit, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += unit;
  return out;
}

TEST(SpeechArgs, CutsAtFourHundredScalarValues) {
  // The limit counts characters, not bytes: 401 two-byte letters (802 bytes) become 400 letters
  // (800 bytes), and no character is split.
  struct Case {
    std::string text, expected;
  } cases[] = {
      {"", ""},
      {"short", "short"},
      {repeat("a", 500), repeat("a", 400)},
      {repeat("\xd8\xb3", 401), repeat("\xd8\xb3", 400)},                  // two-byte letters
      {repeat("\xf0\x9f\x98\x80", 401), repeat("\xf0\x9f\x98\x80", 400)},  // outside the BMP
      {repeat("a", 399) + "\xe2\x82\xac" + "b", repeat("a", 399) + "\xe2\x82\xac"},
  };
  for (const auto& c : cases) EXPECT_EQ(cut_text(c.text), c.expected) << c.text.size();
}

TEST(SpeechArgs, BlankIsUnicodeWhiteSpaceOnly) {
  EXPECT_TRUE(is_blank(""));
  EXPECT_TRUE(is_blank(" \t\r\n \xc2\xa0\xe3\x80\x80"));
  EXPECT_FALSE(is_blank("  x  "));
  EXPECT_FALSE(is_blank("\xe2\x80\x8b"));  // zero-width space is not White_Space
}

TEST(SpeechArgs, RateArgument) {
  // The expected values follow (rate - 1) * 100, rounded and held between -90 and 100. For example
  // 0.5 gives -50, while 7.0 would give 600 and stops at 100. Zero, negative and infinite rates
  // end at a bound.
  struct Case {
    float rate;
    std::int32_t expected;
  } cases[] = {
      {1.0f, 0},
      {0.5f, -50},
      {1.5f, 50},
      {2.0f, 100},
      {7.0f, 100},
      {0.1f, -90},
      {0.05f, -90},
      {0.0f, -90},
      {-3.0f, -90},
      {1.005f, 0},
      {0.995f, 0},
      {1.25f, 25},
      {0.115f, -89},  // in 32-bit floats exactly -88.5, rounded away from zero (doubles give -88)
      {std::numeric_limits<float>::infinity(), 100},
      {-std::numeric_limits<float>::infinity(), -90},
  };
  for (const auto& c : cases) EXPECT_EQ(rate_argument(c.rate), c.expected) << c.rate;
}

TEST(SpeechArgs, SpeakArgv) {
  // The language is cut at the first `-` or `_`, so "fa-IR" gives "fa" and "-x" gives an empty
  // value. No language leaves `-l` out, while an empty one keeps it. The `--` keeps text such as
  // "-C --help" from being read as options.
  struct Case {
    std::string text;
    std::optional<std::string> lang;
    float rate;
    Argv expected;
  } cases[] = {
      {"hi", std::nullopt, 1.0f, {"spd-say", "-r", "0", "--", "hi"}},
      {"hi", "fa-IR", 0.5f, {"spd-say", "-r", "-50", "-l", "fa", "--", "hi"}},
      {"hi", "en_US", 2.0f, {"spd-say", "-r", "100", "-l", "en", "--", "hi"}},
      {"hi", "de", 1.0f, {"spd-say", "-r", "0", "-l", "de", "--", "hi"}},
      {"hi", "", 1.0f, {"spd-say", "-r", "0", "-l", "", "--", "hi"}},
      {"hi", "-x", 1.0f, {"spd-say", "-r", "0", "-l", "", "--", "hi"}},
      {"-C --help", std::nullopt, 1.0f, {"spd-say", "-r", "0", "--", "-C --help"}},
      {"  spaced  ", std::nullopt, 1.0f, {"spd-say", "-r", "0", "--", "  spaced  "}},
  };
  for (const auto& c : cases) EXPECT_EQ(speak_argv(c.text, c.lang, c.rate), c.expected) << c.text;
  EXPECT_EQ(cancel_argv(), (Argv{"spd-say", "-C"}));
  EXPECT_EQ(probe_argv(), (Argv{"which", "spd-say"}));
}

}  // namespace
