#include "glob/glob.h"

#include <gtest/gtest.h>

namespace {

TEST(Glob, Matches) {
  struct Case {
    std::string pattern, text;
    bool match;
  };
  const Case cases[] = {
      // The window-label patterns: exact, and prefixes that may be followed by nothing.
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"main", "xmain", false},
      {"main", "", false},
      {"velmo-battle-*", "velmo-battle-", true},
      {"velmo-battle-*", "velmo-battle-7/x", true},
      {"velmo-battle-*", "velmo-battle", false},
      {"velmo-battle-*", "Velmo-battle-1", false},
      {"private-*", "private-\xD8\xB3", true},
      {"private-*", "xprivate-1", false},
      {"velmo-game", "velmo-game", true},
      // Stars anywhere, with backtracking.
      {"*", "", true},
      {"*", "a/b/c", true},
      {"a*b*c", "abc", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"**a", "bba", true},
      {"*.txt", "x.txt.bak", false},
      // "?" is one code point, also a multi-byte one.
      {"?", "\xF0\x9F\x98\x80", true},
      {"??", "\xF0\x9F\x98\x80", false},
      {"a?c", "ac", false},
      // Sets, ranges, negation and a leading "]".
      {"[abc]", "b", true},
      {"[abc]", "d", false},
      {"[a-c]x", "cx", true},
      {"[!a-c]", "c", false},
      {"[!a-c]", "\xD8\xB3", true},
      {"[]]", "]", true},
      {"[!]]", "]", false},
      {"[!]]", "a", true},
      {"[a-]", "-", true},
      {"[\xD8\xA7-\xD9\x8A]", "\xD8\xB3", true},
      {"[*?]", "?", true},
      {"[*?]", "a", false},
      // A backslash is a literal, not an escape.
      {"a\\*", "a\\bc", true},
      {"a\\*", "abc", false},
      // Invalid UTF-8 text never matches.
      {"*", "\xFF", false},
  };
  for (const auto& c : cases) {
    auto p = velmo::glob::Pattern::compile(c.pattern);
    ASSERT_TRUE(p.ok()) << c.pattern << ": " << p.error();
    EXPECT_EQ(p->matches(c.text), c.match) << c.pattern << " ~ " << c.text;
    EXPECT_EQ(p->source(), c.pattern);
  }
}

TEST(Glob, RefusesBrokenPatterns) {
  for (const char* bad : {"[abc", "[!", "[]", "x[z-a]", "\xC0\xAF"}) {
    EXPECT_FALSE(velmo::glob::Pattern::compile(bad).ok()) << bad;
  }
}

}  // namespace
