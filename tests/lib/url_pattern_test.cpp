/*
 * Tests compiling URL patterns and matching URLs against them. The conformance test reads a JSON
 * table and takes each entry through compile, a comparison of the compiled component strings, and
 * run_test; init_from and field translate between JSON member names and the members of Init. The
 * remaining tests use fixed patterns to pin down origin matching, the difference between an empty
 * and an unset component, and the syntax that is refused.
 */
#include "urlpattern/url_pattern.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// These names serve both as JSON keys in the table and as arguments to field, so the spelling must
// agree with both. The base URL is left out because it is an input to compilation, not a compiled
// component.
constexpr const char* kComponents[] = {"protocol", "username", "password", "hostname",
                                       "port",     "pathname", "search",   "hash"};

// Returns a reference so that init_from can write through it and the conformance test can read
// through it. A name that matches none of the eight falls through to base_url, which init_from
// relies on.
std::optional<std::string>& field(velmo::urlpattern::Init& init, std::string_view name) {
  if (name == "protocol") return init.protocol;
  if (name == "username") return init.username;
  if (name == "password") return init.password;
  if (name == "hostname") return init.hostname;
  if (name == "port") return init.port;
  if (name == "pathname") return init.pathname;
  if (name == "search") return init.search;
  if (name == "hash") return init.hash;
  return init.base_url;
}

velmo::urlpattern::Init init_from(const json& obj) {
  velmo::urlpattern::Init init;
  // The key "baseURL" is turned into "" to reach field's fall-through. The temporary string behind
  // the string_view lives until the assignment is done.
  for (const auto& [key, value] : obj.items()) field(init, key == "baseURL" ? "" : key) = value;
  return init;
}

// Mirrors the constructor's argument forms: nothing, an object of components, a string with a
// base, or a string alone.
vx::Result<velmo::urlpattern::Pattern> compile(const json& args) {
  if (args.empty()) return velmo::urlpattern::Pattern::compile({});
  if (args[0].is_object()) return velmo::urlpattern::Pattern::compile(init_from(args[0]));
  if (args.size() == 2)
    return velmo::urlpattern::Pattern::from_string(args[0].get<std::string>(),
                                                   args[1].get<std::string>());
  return velmo::urlpattern::Pattern::from_string(args[0].get<std::string>());
}

// Needs at least one input, as inputs[0] is read unconditionally. An object is matched component
// by component, without being parsed as a URL first.
bool run_test(const velmo::urlpattern::Pattern& p, const json& inputs) {
  if (inputs[0].is_object()) return p.matches(init_from(inputs[0]));
  if (inputs.size() == 2) {
    auto u = velmo::url::parse(inputs[0].get<std::string>(), inputs[1].get<std::string>());
    // An input that doesn't parse against its base counts as no match, not as a test error.
    return u && p.matches(*u);
  }
  return p.test(inputs[0].get<std::string>());
}

// The conformance entries whose patterns use only literal text and `*`: the compiled component
// strings (where the entry states them) and whether each input matches.
TEST(UrlPattern, ConformanceTable) {
  // If the file can't be opened, json::parse throws on the empty stream, so the test fails instead
  // of passing over an empty table.
  std::ifstream in(std::string(VELMO_LIB_TEST_DATA) + "/urlpatterntestdata.json");
  const json table = json::parse(in);
  for (const auto& t : table) {
    SCOPED_TRACE("pattern: " + t["pattern"].dump() +
                 "  inputs: " + t.value("inputs", json()).dump());
    auto p = compile(t["pattern"]);
    // expected_obj is either the string "error" or an object. When it is absent the default is
    // null, which differs from "error", so the pattern must compile.
    if (t.value("expected_obj", json()) == "error") {
      EXPECT_FALSE(p.ok());
      continue;
    }
    ASSERT_TRUE(p.ok()) << p.error();
    velmo::urlpattern::Init got = p->components();
    const json& pattern = t["pattern"];
    // A base arrives either as the second argument or as a baseURL member. Components may then be
    // inherited from it, so "*" can't be assumed for those the entry leaves out.
    const bool has_base = (pattern.size() == 2) || (pattern.size() == 1 && pattern[0].is_object() &&
                                                    pattern[0].contains("baseURL"));
    const json empty = t.value("exactly_empty_components", json::array());
    for (const char* c : kComponents) {
      // Without expected_obj the entry states no component strings, so the loop ends on its first
      // pass; the inputs are still checked below.
      if (!t.contains("expected_obj")) break;
      // The first source that knows the component wins: expected_obj, the list of empty ones, the
      // pattern object's own text, then "*". For a pattern object with just pathname "/a" and an
      // empty expected_obj, pathname wants "/a" and port wants "*". With a base and no other
      // source, want stays unset and the component is not compared.
      std::optional<std::string> want;
      if (t["expected_obj"].contains(c)) {
        want = t["expected_obj"][c];
      } else if (std::find(empty.begin(), empty.end(), c) != empty.end()) {
        want = "";
      } else if (pattern.size() == 1 && pattern[0].is_object() && pattern[0].contains(c)) {
        want = pattern[0][c];
      } else if (!has_base) {
        want = "*";
      }
      if (want) {
        EXPECT_EQ(*field(got, c), *want) << c;
      }
    }
    if (t.contains("inputs")) {
      // A null expected_match means the input must not match. Otherwise a match is required, but
      // the details the entry lists for it are not compared.
      EXPECT_EQ(run_test(*p, t["inputs"]), !t["expected_match"].is_null());
    }
  }
}

// The three remote origins of the command access table: default port only (also written out),
// https only, any user information, path, query and fragment; the wildcard host takes any
// number of labels but needs the dot in front of the domain.
TEST(UrlPattern, AccessTableOrigins) {
  auto app = velmo::urlpattern::Pattern::from_string("https://app.velmo.ir");
  auto zept = velmo::urlpattern::Pattern::from_string("https://zept.velmo.ir");
  auto sub = velmo::urlpattern::Pattern::from_string("https://*.velmo.ir");
  ASSERT_TRUE(app.ok() && zept.ok() && sub.ok());
  struct Case {
    const char* url;
    bool app, zept, sub;
  };
  // URL parsing normalizes before matching: port 443 is dropped for https, leaving the empty port
  // the patterns require, while 8443 stays and fails. Upper-case hosts are lowered, but a trailing
  // dot is kept and makes a different host.
  const Case cases[] = {
      {"https://app.velmo.ir/app/pelarinth?standalone=1&sv=1.0.0.18#top", true, false, true},
      {"https://app.velmo.ir", true, false, true},
      {"https://app.velmo.ir:443/", true, false, true},
      {"https://user:pw@app.velmo.ir/x", true, false, true},
      {"https://APP.Velmo.IR/", true, false, true},
      {"https://zept.velmo.ir/play", false, true, true},
      {"https://a.b.velmo.ir/", false, false, true},
      {"https://app.velmo.ir:8443/", false, false, false},
      {"https://app.velmo.ir:80/", false, false, false},
      {"http://app.velmo.ir/", false, false, false},
      {"wss://app.velmo.ir/", false, false, false},
      {"https://velmo.ir/", false, false, false},
      {"https://evilvelmo.ir/", false, false, false},
      {"https://app.velmo.ir.evil.example/", false, false, false},
      {"https://velmo.ir.app.velmo.irx/", false, false, false},
      {"https://app.velmo.ir./", false, false, false},
      {"not a url", false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app->test(c.url), c.app) << c.url;
    EXPECT_EQ(zept->test(c.url), c.zept) << c.url;
    EXPECT_EQ(sub->test(c.url), c.sub) << c.url;
  }
}

TEST(UrlPattern, ConstructorStringWithHostAndNoPortFixesTheEmptyPort) {
  auto init = velmo::urlpattern::parse_constructor_string("https://*.velmo.ir");
  ASSERT_TRUE(init.ok()) << init.error();
  EXPECT_EQ(init->protocol, "https");
  EXPECT_EQ(init->hostname, "*.velmo.ir");
  // Empty and unset differ: "" fixes the port to the default one, while nullopt leaves a component
  // open for compile to fill with "*", as the pathname check below shows.
  EXPECT_EQ(init->port, "");
  EXPECT_EQ(init->username, std::nullopt);
  EXPECT_EQ(init->pathname, std::nullopt);
  EXPECT_EQ(init->search, std::nullopt);
  EXPECT_EQ(init->hash, std::nullopt);
  auto p = velmo::urlpattern::Pattern::compile(*init);
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->components().pathname, "*");
  EXPECT_EQ(p->components().port, "");
}

// A pattern that was never compiled admits nothing.
TEST(UrlPattern, UncompiledPatternMatchesNothing) {
  const velmo::urlpattern::Pattern p{};
  EXPECT_FALSE(p.test("https://app.velmo.ir/"));
  EXPECT_FALSE(p.matches(velmo::urlpattern::Init{}));
}

// Pattern syntax beyond literal text and `*` is refused with a message that says so.
TEST(UrlPattern, RefusesOtherSyntax) {
  const char* strings[] = {
      "https://:sub.velmo.ir",   "https://app.velmo.ir/:id", "https://(a|b).velmo.ir",
      "https://{app.}?velmo.ir", "https://app.velmo.ir/*?",  "https://app.velmo.ir/**",
      "https://app.velmo.ir/a+", "https://app.velmo.ir/*+",
  };
  for (const char* s : strings) {
    auto p = velmo::urlpattern::Pattern::from_string(s);
    ASSERT_FALSE(p.ok()) << s;
    EXPECT_NE(p.error().find("not supported"), std::string::npos) << s << ": " << p.error();
  }
  velmo::urlpattern::Init init;
  // Setting search directly bypasses the constructor string parser, where a "?" could also mark
  // the start of the query. Here an unescaped one can only be a modifier.
  init.search = "a?b";
  EXPECT_FALSE(velmo::urlpattern::Pattern::compile(init).ok());
  init.search = "a\\?b";  // escaped: literal text
  EXPECT_TRUE(velmo::urlpattern::Pattern::compile(init).ok());
  // Without a base a constructor string must name its protocol.
  EXPECT_FALSE(velmo::urlpattern::Pattern::from_string("/path").ok());
  EXPECT_FALSE(velmo::urlpattern::Pattern::from_string("app.velmo.ir/x").ok());
}

}  // namespace
