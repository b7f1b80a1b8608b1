// The browser hand-off address and its next path.
#include <gtest/gtest.h>

#include "build_settings.h"
#include "shared-signin/url/handoff.h"

namespace velmo::signin {
namespace {

// The rows pin four behaviours: scheme, host and port fall away while query and fragment stay;
// blanks at both ends are trimmed, the three-byte em space included; slashes at the start shrink
// to one while later doubles stay, so "///a//b" gives "/a//b"; and input with no path gives "/".
TEST(SafeNextPath, WorkedExamples) {
  struct Case {
    std::string input, path, encoded;
  };
  const Case cases[] = {
      {"https://H/app/pelarinth?standalone=1&sv=1.0.0.18",
       "/app/pelarinth?standalone=1&sv=1.0.0.18",
       "%2Fapp%2Fpelarinth%3Fstandalone%3D1%26sv%3D1.0.0.18"},
      {"https://H/app/x?y=1#top", "/app/x?y=1#top", "%2Fapp%2Fx%3Fy%3D1%23top"},
      {"https://H", "/", "%2F"},
      {"https://H?x=1", "/?x=1", "%2F%3Fx%3D1"},
      {"https://H#f", "/#f", "%2F%23f"},
      {"https://H//x", "/x", "%2Fx"},
      {"//evil/x", "/evil/x", "%2Fevil%2Fx"},
      {"///a//b", "/a//b", "%2Fa%2F%2Fb"},
      {"?a=1", "/?a=1", "%2F%3Fa%3D1"},
      {"abc", "/", "%2F"},
      {"app/x", "/x", "%2Fx"},
      {"a://b://c/d", "/c/d", "%2Fc%2Fd"},
      {"", "/", "%2F"},
      {"  /app/x  ", "/app/x", "%2Fapp%2Fx"},
      {"https://H:8443/app/x", "/app/x", "%2Fapp%2Fx"},
      {"https://H/a://b", "/a://b", "%2Fa%3A%2F%2Fb"},
      {"\t\nhttps://H/p\xE2\x80\x83", "/p", "%2Fp"},
      {"/", "/", "%2F"},
      {"//", "/", "%2F"},
      // What the URL standard reads as a second slash, in a path that would leave the origin
      {"https://app.velmo.ir/\\evil.example/x", "/", "%2F"},
      {"https://app.velmo.ir/\t/evil.example/x", "/", "%2F"},
      {"https://H/\\\\evil.example", "/", "%2F"},
      {"https://H/\n/evil.example", "/", "%2F"},
      {"https://H/\r\\evil.example", "/", "%2F"},
      {"https://H/\\/evil.example", "/", "%2F"},
      {"https://H/\\", "/", "%2F"},
      // and the same characters further on, which stay in the path
      {"https://H\\evil.example/x", "/x", "%2Fx"},
      {"https://H/a\\b", "/a\\b", "%2Fa%5Cb"},
      {"https://H/a/\\evil.example", "/a/\\evil.example", "%2Fa%2F%5Cevil.example"},
      {"https://H/a\t/b", "/a\t/b", "%2Fa%09%2Fb"},
      {"https://H/?\\evil.example", "/?\\evil.example", "%2F%3F%5Cevil.example"},
      {"https://H/#\\evil.example", "/#\\evil.example", "%2F%23%5Cevil.example"},
  };
  // The second check encodes the function's own result, not c.path, so a wrong path fails both
  // checks for that row.
  for (const auto& c : cases) {
    EXPECT_EQ(safe_next_path(c.input), c.path) << c.input;
    EXPECT_EQ(percent_encode(safe_next_path(c.input)), c.encoded) << c.input;
  }
}

TEST(PercentEncode, KeepsOnlyTheUnreservedBytes) {
  // Encoding works byte by byte: the two UTF-8 bytes of é become %C3%A9, and the slash is encoded
  // too.
  EXPECT_EQ(percent_encode("a b/\xC3\xA9"), "a%20b%2F%C3%A9");
  EXPECT_EQ(percent_encode("~._-AZaz09"), "~._-AZaz09");
  // A percent sign is itself encoded, so text that is already encoded would be encoded a second
  // time.
  EXPECT_EQ(percent_encode("%"), "%25");
  EXPECT_EQ(percent_encode(""), "");
  // The explicit length 9 keeps the leading NUL; built from the bare literal, the string would end
  // there and be empty.
  EXPECT_EQ(percent_encode(std::string("\0\n\x7F\xFF?#&=+", 9)), "%00%0A%7F%FF%3F%23%26%3D%2B");
}

TEST(SessionUrl, JoinsTheEncodedTicketAndNextPath) {
  // The inner "?", "=" and "#" must arrive encoded: a bare "#" would end the query and cut the
  // next path short.
  EXPECT_EQ(session_url("t+k/=", safe_next_path("https://H/app/x?y=1#f")),
            std::string(velmo::settings::kApiBase) +
                "/api/sso/session?ticket=t%2Bk%2F%3D&next=%2Fapp%2Fx%3Fy%3D1%23f");
}

}  // namespace
}  // namespace velmo::signin
