// Version texts as the context parses them.
#include <gtest/gtest.h>

#include "semver.h"

namespace {

// Runs each text through the parser and compares either the refusal or all five parts. The refused
// rows cover missing and extra numbers, a leading zero, empty suffixes, stray characters and a
// number too large for 64 bits.
TEST(SemVer, ParsesAndRefuses) {
  struct Row {
    const char* text;
    bool ok;
    std::uint64_t major, minor, patch;
    const char *pre, *build;
  };
  // In "1.2.3-alpha-x.7+exp.sha-5114f85" the first dash opens the pre-release and the plus closes
  // it; the other dashes are plain text.
  const Row rows[] = {
      {"1.0.0", true, 1, 0, 0, "", ""},
      {"10.20.30", true, 10, 20, 30, "", ""},
      {"1.2.3-rc.1", true, 1, 2, 3, "rc.1", ""},
      {"1.2.3+build.5", true, 1, 2, 3, "", "build.5"},
      {"1.2.3-alpha-x.7+exp.sha-5114f85", true, 1, 2, 3, "alpha-x.7", "exp.sha-5114f85"},
      {"1.2.3+b-with-dash", true, 1, 2, 3, "", "b-with-dash"},
      {"", false, 0, 0, 0, "", ""},
      {"1.0", false, 0, 0, 0, "", ""},
      {"1.0.0.0", false, 0, 0, 0, "", ""},
      {"01.0.0", false, 0, 0, 0, "", ""},
      {"1.0.0-", false, 0, 0, 0, "", ""},
      {"1.0.0+", false, 0, 0, 0, "", ""},
      {"1.0.0-a..b", false, 0, 0, 0, "", ""},
      {"1.0.x", false, 0, 0, 0, "", ""},
      {"-1.0.0", false, 0, 0, 0, "", ""},
      {" 1.0.0", false, 0, 0, 0, "", ""},
      {"1.0.0 ", false, 0, 0, 0, "", ""},
      {"99999999999999999999.0.0", false, 0, 0, 0, "", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    auto v = config::detail::parse_semver(r.text);
    ASSERT_EQ(v.ok(), r.ok);
    // Refused rows end here, as `v` then has no value to read.
    if (!r.ok) continue;
    EXPECT_EQ(v->major, r.major);
    EXPECT_EQ(v->minor, r.minor);
    EXPECT_EQ(v->patch, r.patch);
    EXPECT_EQ(v->pre, r.pre);
    EXPECT_EQ(v->build, r.build);
  }
}

}  // namespace
