/*
 * Checks what is accepted before a window is opened: the address, the label and the title. Each
 * has its own rule for bad input: an address is refused with an error, a label is cleaned or
 * replaced, and a title is taken as given.
 */
#include <gtest/gtest.h>

#include <string>

#include "main/window/open.h"

namespace {

using namespace velmo::window;

// Only the host of this address matters to the cases below; its path and query differ from theirs.
constexpr char kPanel[] = "https://app.velmo.ir/app/pelarinth?standalone=1&sv=1.0.0.18";

TEST(OpenWindow, AdmitsHttpsOnThePanelHostOnly) {
  struct Case {
    std::string_view url;
    std::string_view result;  // the serialised address, or the error
  } cases[] = {
      {"https://app.velmo.ir/game/1", "https://app.velmo.ir/game/1"},
      {"https://APP.velmo.ir:8443/x?y#z", "https://app.velmo.ir:8443/x?y#z"},
      {"https://app.velmo.ir:443/", "https://app.velmo.ir/"},
      {"http://app.velmo.ir/", "velmo_open_window: foreign host refused"},
      {"https://evil.example/", "velmo_open_window: foreign host refused"},
      {"https://velmo.ir/", "velmo_open_window: foreign host refused"},
      {"https://app.velmo.ir.evil.example/", "velmo_open_window: foreign host refused"},
      {"wss://app.velmo.ir/", "velmo_open_window: foreign host refused"},
      {"file:///etc/passwd", "velmo_open_window: foreign host refused"},
      {"/relative/path", "velmo_open_window: bad address"},
      {"not an address", "velmo_open_window: bad address"},
      {"https://", "velmo_open_window: bad address"},
  };
  for (const auto& c : cases) {
    auto admitted = velmo::window::admit_window_address(c.url, kPanel);
    // One column serves both outcomes: the serialised address if admitted, else the error. The
    // host must match exactly after lower-casing, so the parent domain and a longer look-alike are
    // refused. Another port such as 8443 is admitted, while 443 disappears as the https default.
    EXPECT_EQ(admitted ? admitted->href() : admitted.error(), c.result) << c.url;
  }
  EXPECT_EQ(velmo::window::admit_window_address("https://app.velmo.ir/", "no panel").error(),
            "velmo_open_window: no panel address");
}

TEST(OpenWindow, Labels) {
  struct Case {
    std::optional<std::string> label;
    std::string expected;
  } cases[] = {
      {std::nullopt, "velmo-game"},
      {"", "velmo-game"},
      {"!!! ...", "velmo-game"},
      {"main", "main"},
      {"my game #2: the r\xc3\xa9turn", "mygame2therturn"},
      {"a-b_c/d:e", "a-b_cde"},
      {std::string(60, 'x'), std::string(48, 'x')},
      {std::string(47, 'x') + "!!" + "yz", std::string(47, 'x') + "y"},
      {"\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85", "velmo-game"},
  };
  // ASCII letters, digits, "-" and "_" stay and the rest is dropped before the cut to 48. So 47 x,
  // "!!" and "yz" give 47 x and "y". If nothing is left, the default label is used.
  for (const auto& c : cases) EXPECT_EQ(velmo::window::sanitise_window_label(c.label), c.expected);
}

TEST(OpenWindow, Titles) {
  EXPECT_EQ(velmo::window::window_title_or_default(std::nullopt),
            velmo::window::kPersianPlatformName);
  // Unlike an empty label, an empty title is kept; only an absent one gets the default.
  EXPECT_EQ(velmo::window::window_title_or_default(""), "");
  EXPECT_EQ(velmo::window::window_title_or_default("Game"), "Game");
}

}  // namespace
