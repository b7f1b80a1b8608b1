/*
 * Checks four decisions that hang on an address: whether a page counts as the app's own, which
 * address an app window may open, where a start address leads, and whether a page is granted a
 * permission. Three of them judge the parsed host, so a longer name that merely begins with
 * app.velmo.ir is refused where tried. start_target goes by how the text begins and parses only
 * after that.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "main/commands/app_window_process.h"
#include "main/commands/own_page.h"
#include "main/permissions/decision.h"
#include "main/app/start_address.h"

namespace velmo::commands {
namespace {

// Label and address must both fit. The label is matched exactly, so "Main" and "main2" fail even
// with a good address, while port, path, query and fragment play no part.
TEST(OwnPage, MainWindowOnThePanelHostOverHttps) {
  struct Case {
    const char* label;
    std::optional<std::string> address;
    bool own;
  } cases[] = {
      {"main", "https://app.velmo.ir/app/pelarinth?standalone=1", true},
      {"main", "https://app.velmo.ir:8443/other/path?q#f", true},
      {"main", "https://APP.VELMO.IR./x", false},  // a trailing dot is another host
      {"main", "HTTPS://APP.VELMO.IR/x", true},
      {"main", "http://app.velmo.ir/app/pelarinth", false},
      {"main", "https://zept.velmo.ir/", false},
      {"main", "https://app.velmo.ir.evil.example/", false},
      {"main", "app://localhost/index.html", false},
      {"main", "not a url", false},
      {"main", std::nullopt, false},
      {"Main", "https://app.velmo.ir/", false},
      {"main2", "https://app.velmo.ir/", false},
      {"private-x", "https://app.velmo.ir/", false},
  };
  for (const auto& c : cases) {
    // A missing address has to stay nullopt and not become an empty string. The view borrows from
    // the row, which outlives the call.
    std::optional<std::string_view> address;
    if (c.address) address = *c.address;
    EXPECT_EQ(is_own_page(c.label, address), c.own) << c.label << " " << c.address.value_or("-");
  }
}

// Success returns the normalised address, not the typed one: ":443" is dropped as the https
// default and "/a/../b" shrinks to "/b". Text that does not parse is a "bad address"; a parsed one
// with the wrong scheme or host is a "foreign host refused".
TEST(AppWindowAddress, NormalisedHttpsOnThePanelHostOnly) {
  struct Case {
    const char* url;
    const char* result;  // the argument, or the error text
    bool ok;
  } cases[] = {
      {"https://APP.VELMO.IR/app/pelarinth?x=1", "https://app.velmo.ir/app/pelarinth?x=1", true},
      {"https://app.velmo.ir:8443/a/../b", "https://app.velmo.ir:8443/b", true},
      {"https://app.velmo.ir:443", "https://app.velmo.ir/", true},
      {"  https://app.velmo.ir/a b", "https://app.velmo.ir/a%20b", true},
      {"http://app.velmo.ir/", "foreign host refused", false},
      {"https://evil.example/", "foreign host refused", false},
      {"https://velmo.ir/", "foreign host refused", false},
      {"file:///etc/passwd", "foreign host refused", false},
      {"no address", "bad address", false},
      {"", "bad address", false},
  };
  for (const auto& c : cases) {
    auto r = app_window_address(c.url);
    ASSERT_EQ(r.ok(), c.ok) << c.url;
    EXPECT_EQ(r.ok() ? *r : r.error(), c.result) << c.url;
  }
}

// The beginning is compared as typed, so capitals or a leading space lead to the local page and
// not to an error.
TEST(StartAddress, OnlyLowerCaseHttpOpensExternally) {
  auto external = app::start_target("https://app.velmo.ir/app/pelarinth");
  ASSERT_TRUE(external);
  // Asserted before std::get, which throws when the variant holds the other type.
  ASSERT_TRUE(std::holds_alternative<url::Url>(*external));
  EXPECT_EQ(std::get<url::Url>(*external).href(), "https://app.velmo.ir/app/pelarinth");

  for (const char* text :
       {"HTTPS://app.velmo.ir/", " https://app.velmo.ir/", "htt", "", "ftp://x"}) {
    auto local = app::start_target(text);
    ASSERT_TRUE(local) << text;
    ASSERT_TRUE(std::holds_alternative<app::AppLocalPage>(*local)) << text;
    EXPECT_EQ(std::get<app::AppLocalPage>(*local).path, "index.html");
  }

  // Begins with the right letters, so it goes to the parser, and the unclosed IPv6 bracket makes
  // that fail. The result is an error, with no fallback to the local page.
  auto broken = app::start_target("http://[::1");
  ASSERT_FALSE(broken);
  // rfind from position 0 tests only the prefix, leaving the parser's own wording free.
  EXPECT_EQ(broken.error().rfind("invalid start address: ", 0), 0u) << broken.error();
}

// Unlike the own-page check, this one accepts plain http and any port, as the 8080 row shows.
// Without an allowed host nothing is granted, even to the panel's address.
TEST(PermissionPolicy, GrantsLocationAndMediaOnThePanelHostOnly) {
  const std::optional<std::string> panel = "app.velmo.ir";
  struct Case {
    std::optional<std::string> address;
    std::optional<std::string> allowed;
    permissions::PermissionKind kind;
    bool granted;
  } cases[] = {
      {"https://app.velmo.ir/app/pelarinth", panel, permissions::PermissionKind::Geolocation, true},
      {"https://app.velmo.ir/app/pelarinth", panel, permissions::PermissionKind::UserMedia, true},
      {"https://app.velmo.ir/app/pelarinth", panel, permissions::PermissionKind::Other, false},
      {"http://app.velmo.ir:8080/elsewhere", panel, permissions::PermissionKind::UserMedia, true},
      {"https://APP.velmo.ir/", panel, permissions::PermissionKind::Geolocation, true},
      {"https://zept.velmo.ir/", panel, permissions::PermissionKind::Geolocation, false},
      {"https://app.velmo.ir.evil.example/", panel, permissions::PermissionKind::UserMedia, false},
      {"app://localhost/index.html", panel, permissions::PermissionKind::UserMedia, false},
      {"about:blank", panel, permissions::PermissionKind::Geolocation, false},
      {"garbage", panel, permissions::PermissionKind::Geolocation, false},
      {std::nullopt, panel, permissions::PermissionKind::Geolocation, false},
      {"https://app.velmo.ir/", std::nullopt, permissions::PermissionKind::Geolocation, false},
  };
  for (const auto& c : cases) {
    std::optional<std::string_view> address;
    if (c.address) address = *c.address;
    EXPECT_EQ(permissions::grants_permission(address, c.allowed, c.kind), c.granted)
        << c.address.value_or("-") << " kind " << static_cast<int>(c.kind);
  }
}

}  // namespace
}  // namespace velmo::commands
