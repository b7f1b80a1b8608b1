/*
 * Runs page command bodies directly and checks how they refuse bad input. `request_for` builds a
 * request whose answer lands in an `Outcome`, so a test can see that exactly one answer came, that
 * it was a failure and what its text names. The app is built on a null host, so these tests hold
 * only while the refusals come before any use of the host.
 */
#include "main/commands/page_commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velmo::commands {
namespace {

struct Outcome {
  int answers = 0;
  bool ok = false;
  std::string body;  // the JSON text the page would get
};

// A request whose answer is recorded in `out`.
host::Request request_for(const std::string& command, host::Json payload, Outcome& out) {
  host::Request r;
  r.command = command;
  r.payload.value = std::move(payload);
  // Holds `out` by reference, so the `Outcome` must outlive the request. Counting the calls
  // exposes a second answer, which `ok` and `body` alone would hide.
  r.answer = host::Answer([&out](bool ok, std::string body) {
    ++out.answers;
    out.ok = ok;
    out.body = std::move(body);
  });
  return r;
}

TEST(PageCommands, ACallerOutsideAWindowFailsTheWindowInput) {
  host::App app(nullptr);  // these paths never reach the host
  for (auto body : {gate_command, app_ready_command}) {
    Outcome out;
    host::Request r = request_for("velmo_app_ready", host::Json::object(), out);
    body(r, app);
    EXPECT_EQ(out.answers, 1);
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.body.find("`window`"), std::string::npos) << out.body;
  }
}

TEST(PageCommands, OpenAppWindowRefusesBeforeStartingAnything) {
  host::App app(nullptr);
  struct Case {
    host::Json payload;
    std::string error_part;
  } cases[] = {
      {{{"url", "http://app.velmo.ir/"}}, "foreign host refused"},
      {{{"url", "https://evil.example/"}}, "foreign host refused"},
      {{{"url", "no address"}}, "bad address"},
      {host::Json::object(), "`url`"},
      {{{"url", nullptr}}, "`url`"},
      {{{"url", 5}}, "`url`"},
      {host::Json::array({"https://app.velmo.ir/"}), "`url`"},
  };
  // A payload that is an array fails with the same message as an object without `url`.
  for (const auto& c : cases) {
    Outcome out;
    host::Request r = request_for("velmo_open_app_window", c.payload, out);
    open_app_window_command(r, app);
    EXPECT_EQ(out.answers, 1) << c.payload;
    EXPECT_FALSE(out.ok) << c.payload;
    EXPECT_NE(out.body.find(c.error_part), std::string::npos) << c.payload << " " << out.body;
  }
}

}  // namespace
}  // namespace velmo::commands
