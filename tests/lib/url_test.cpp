#include "url/url.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace {

bool is_escape_at(const std::string& s, std::size_t i, char lo, char hi) {
  if (i + 6 > s.size() || s[i] != '\\' || s[i + 1] != 'u') return false;
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i + 2])));
  const char d = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i + 3])));
  return c == 'D' && d >= lo && d <= hi;
}

// The table holds JavaScript strings, some with lone surrogates; the URL API sees those as U+FFFD
// (its USVString conversion), and so does this loader.
nlohmann::json load(const char* name) {
  std::ifstream in(std::string(VELMO_LIB_TEST_DATA) + "/" + name);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string fixed;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      fixed += "\\\\";
      ++i;
    } else if (is_escape_at(text, i, '8', 'B') && is_escape_at(text, i + 6, 'C', 'F')) {
      fixed += text.substr(i, 12);
      i += 11;
    } else if (is_escape_at(text, i, '8', 'F')) {
      fixed += "\\uFFFD";
      i += 5;
    } else {
      fixed += text[i];
    }
  }
  return nlohmann::json::parse(fixed);
}

// Every entry of the WHATWG conformance table: parse (against the base when there is one) and
// compare each component getter, or expect failure.
TEST(Url, ConformanceTable) {
  const auto table = load("urltestdata.json");
  ASSERT_TRUE(table.is_array());
  for (const auto& t : table) {
    if (t.is_string()) continue;  // section comments
    const std::string input = t["input"];
    SCOPED_TRACE("input: " + input + "  base: " + t["base"].dump());
    vx::Result<velmo::url::Url> u = vx::err("unset");
    if (t["base"].is_null()) {
      u = velmo::url::parse(input);
    } else {
      u = velmo::url::parse(input, t["base"].get<std::string>());
    }
    if (t.value("failure", false)) {
      EXPECT_FALSE(u.ok()) << "parsed as " << (u.ok() ? u->href() : "");
      continue;
    }
    ASSERT_TRUE(u.ok()) << u.error();
    EXPECT_EQ(u->href(), t["href"]);
    EXPECT_EQ(u->protocol(), t["protocol"]);
    EXPECT_EQ(u->username, t["username"]);
    EXPECT_EQ(u->password, t["password"]);
    EXPECT_EQ(u->host_port(), t["host"]);
    EXPECT_EQ(u->hostname(), t["hostname"]);
    EXPECT_EQ(u->port_text(), t["port"]);
    EXPECT_EQ(u->pathname(), t["pathname"]);
    EXPECT_EQ(u->search(), t["search"]);
    EXPECT_EQ(u->hash(), t["hash"]);
    if (t.contains("origin")) {
      EXPECT_EQ(u->origin(), t["origin"]);
    }
  }
}

// A base that does not parse fails the whole parse, even for an input that needs no base.
TEST(Url, BaseFailureIsAFailure) {
  EXPECT_FALSE(velmo::url::parse("https://app.velmo.ir/", "not a url").ok());
  EXPECT_FALSE(velmo::url::parse("/path", "").ok());
  auto u = velmo::url::parse("../x?q#f", "https://app.velmo.ir:443/a/b/c");
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(u->href(), "https://app.velmo.ir/a/x?q#f");
  EXPECT_EQ(u->origin(), "https://app.velmo.ir");
  EXPECT_EQ(velmo::url::default_port("wss"), 443);
  EXPECT_EQ(velmo::url::default_port("file"), std::nullopt);
}

}  // namespace
