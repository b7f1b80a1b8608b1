/*
 * Checks the command table and its lookup: names are unique, are matched byte for byte, and carry
 * the expected `Runs` value. The last test goes through `invoke_handler`, which must turn down a
 * name that the lookup does not know without answering the request.
 */
#include "main/commands/table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace velmo::commands {
namespace {

TEST(CommandTable, NamesAreUniqueAndFoundExactly) {
  std::set<std::string_view> seen;
  for (const Command& c : command_table()) {
    // `insert` reports false in `second` when the name is already in the set, so a duplicate fails
    // here.
    EXPECT_TRUE(seen.insert(c.name).second) << c.name;
    // The bounds fit the names exactly: `tts_stop` has 8 characters and `velmo_signin_forget_here`
    // has 24. A shorter or longer new name needs them changed.
    EXPECT_GE(c.name.size(), 8u) << c.name;
    EXPECT_LE(c.name.size(), 24u) << c.name;
    // Compares addresses, so the lookup must return the table's own entry and not a copy.
    EXPECT_EQ(find_command(c.name), &c) << c.name;
  }
  // Two names may share one body; only names have to be unique.
  EXPECT_EQ(find_command("velmo_gate_open")->body, find_command("velmo_gate_show")->body);
}

TEST(CommandTable, NearMissesAreUnknown) {
  for (const char* name :
       {"VELMO_APP_READY", "Velmo_app_ready", "velmo_app_ready ", " velmo_app_ready",
        "velmo_app_read", "velmo_app_readyy", "velmo_app_ready\n", "zept_devtools",
        "zept_private_window", "zept_set_options", "", "x", "plugin:window|title",
        "velmo_open_app_window_and_then_some_more_text"}) {
    EXPECT_EQ(find_command(name), nullptr) << name;
  }
  // The explicit length keeps the trailing NUL in the view: 15 characters plus one. Without it the
  // view would end at the NUL and match the real command.
  EXPECT_EQ(find_command(std::string_view("velmo_app_ready\0", 16)), nullptr);
}

TEST(CommandTable, RunsAsDeclared) {
  struct Case {
    const char* name;
    Runs runs;
  } cases[] = {
      {"tts_stop", Runs::Sync},
      {"tts_speak", Runs::Sync},
      {"tts_available", Runs::Sync},
      {"velmo_gate_open", Runs::Sync},
      {"velmo_gate_show", Runs::Sync},
      {"velmo_app_ready", Runs::Sync},
      {"velmo_window_ctl", Runs::Async},
      {"velmo_open_window", Runs::Async},
      {"velmo_signin_mint", Runs::Async},
      {"velmo_update_begin", Runs::Sync},
      {"velmo_update_chunk", Runs::Sync},
      {"velmo_signin_share", Runs::Async},
      {"velmo_signin_state", Runs::Sync},
      {"velmo_signin_forget", Runs::Async},
      {"velmo_update_install", Runs::Sync},
      {"velmo_open_app_window", Runs::Sync},
      {"velmo_signin_forget_here", Runs::Async},
  };
  for (const auto& c : cases) {
    const Command* command = find_command(c.name);
    ASSERT_NE(command, nullptr) << c.name;
    EXPECT_EQ(command->runs, c.runs) << c.name;
  }
}

TEST(InvokeHandler, LeavesUnknownNamesToTheHost) {
  int answers = 0;
  host::Request request;
  request.command = "velmo_app_ready ";
  request.answer = host::Answer([&](bool, std::string) { ++answers; });
  host::App app(nullptr);  // an unknown name never reaches the host
  EXPECT_FALSE(invoke_handler(std::move(request), app));
  EXPECT_EQ(answers, 0);
}

}  // namespace
}  // namespace velmo::commands
