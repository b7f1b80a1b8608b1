// Compiling the patterns of access entries: the defaults an origin-like pattern gets, and refusals.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/context.h"

namespace {

// Parts that the source leaves out get defaults: the port becomes empty, which stands for the
// default port, while path, query and fragment become "*". A path of just "/" counts as left out,
// and so do the empty query and fragment in "/a?#".
TEST(AccessPatterns, RemoteDefaults) {
  struct Row {
    const char *source, *hostname, *port, *pathname, *search, *hash;
  };
  const Row rows[] = {
      {"https://app.velmo.ir", "app.velmo.ir", "", "*", "*", "*"},
      {"https://*.velmo.ir", "*.velmo.ir", "", "*", "*", "*"},
      {"https://x.velmo.ir/", "x.velmo.ir", "", "*", "*", "*"},
      {"https://x.velmo.ir/a", "x.velmo.ir", "", "/a", "*", "*"},
      {"https://x.velmo.ir/a?#", "x.velmo.ir", "", "/a", "*", "*"},
      {"https://x.velmo.ir:8443/a?b#c", "x.velmo.ir", "8443", "/a", "b", "c"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.source);
    auto p = host::compile_remote_pattern(r.source);
    ASSERT_TRUE(p.ok()) << p.error();
    EXPECT_EQ(p->source, r.source);
    const velmo::urlpattern::Init c = p->pattern.components();
    EXPECT_EQ(c.protocol, "https");
    EXPECT_EQ(c.username, "*");
    EXPECT_EQ(c.password, "*");
    EXPECT_EQ(c.hostname, r.hostname);
    EXPECT_EQ(c.port, r.port);
    EXPECT_EQ(c.pathname, r.pathname);
    EXPECT_EQ(c.search, r.search);
    EXPECT_EQ(c.hash, r.hash);
  }
}

// The source names no query or fragment, so any are accepted. Port 443 equals the empty port under
// https; 444 does not.
TEST(AccessPatterns, PathPatternKeepsItsPath) {
  auto p = host::compile_remote_pattern("https://x.velmo.ir/a");
  ASSERT_TRUE(p.ok()) << p.error();
  EXPECT_TRUE(p->pattern.test("https://x.velmo.ir/a?q=1#h"));
  EXPECT_TRUE(p->pattern.test("https://x.velmo.ir:443/a"));
  EXPECT_FALSE(p->pattern.test("https://x.velmo.ir/b"));
  EXPECT_FALSE(p->pattern.test("https://x.velmo.ir:444/a"));
}

// Groups, named parts, regular expressions and the "+" modifier are refused, and the error must
// quote the source so that the bad entry can be found.
TEST(AccessPatterns, OtherSyntaxIsRefusedNamingThePattern) {
  for (const char* source : {"https://{a}.x", "https://x/:id", "https://x/(.*)", "https://x/a+"}) {
    auto p = host::compile_remote_pattern(source);
    ASSERT_FALSE(p.ok()) << source;
    EXPECT_NE(p.error().find(source), std::string::npos) << p.error();
  }
  // One has an unclosed bracket, the other a byte that never occurs in UTF-8.
  for (const char* source : {"[abc", "main\xff"}) {
    auto p = host::compile_label_pattern(source);
    ASSERT_FALSE(p.ok()) << source;
    EXPECT_NE(p.error().find("label pattern"), std::string::npos) << p.error();
  }
  auto ok = host::compile_label_pattern("velmo-battle-*");
  ASSERT_TRUE(ok.ok());
  // The source keeps the text as written, which the table tests compare.
  EXPECT_EQ(ok->source, "velmo-battle-*");
}

}  // namespace
