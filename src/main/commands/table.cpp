#include "main/commands/table.h"

#include <array>
#include <vector>

#include "host/runtime.h"
#include "main/commands/page_commands.h"
#include "main/speech/page_commands.h"
#include "main/update/page_commands.h"
#include "main/window/commands.h"
#include "signin/signin_commands.h"

namespace velmo::commands {
namespace {

// One row per command. Keep a command's name here only once its body exists: a name that is
// missing is answered "not found" by the host, never by a command that does nothing.
constexpr Command kCommands[] = {
    {"tts_stop", Runs::Sync, speech::tts_stop_command},
    {"tts_speak", Runs::Sync, speech::tts_speak_command},
    {"tts_available", Runs::Sync, speech::tts_available_command},
    {"velmo_gate_open", Runs::Sync, gate_command},
    {"velmo_gate_show", Runs::Sync, gate_command},
    {"velmo_app_ready", Runs::Sync, app_ready_command},
    {"velmo_window_ctl", Runs::Async, window::window_ctl_command},
    {"velmo_open_window", Runs::Async, window::open_window_command},
    {"velmo_update_begin", Runs::Sync, update::update_begin_command},
    {"velmo_update_chunk", Runs::Sync, update::update_chunk_command},
    {"velmo_update_install", Runs::Sync, update::update_install_command},
    {"velmo_open_app_window", Runs::Sync, open_app_window_command},
    {"velmo_signin_state", Runs::Sync, shell::signin_state_command},
    {"velmo_signin_mint", Runs::Async, shell::signin_mint_command},
    {"velmo_signin_share", Runs::Async, shell::signin_share_command},
    {"velmo_signin_forget", Runs::Async, shell::signin_forget_command},
    {"velmo_signin_forget_here", Runs::Async, shell::signin_forget_here_command},
};

constexpr std::size_t kMaxNameLength = 32;

// The table grouped by name length, built once on first use.
struct ByLength {
  std::array<std::vector<const Command*>, kMaxNameLength + 1> groups;
  ByLength() {
    for (const Command& c : kCommands) {
      if (c.name.size() <= kMaxNameLength) groups[c.name.size()].push_back(&c);
    }
  }
};

}  // namespace

std::span<const Command> command_table() {
  return kCommands;
}

const Command* find_command(std::string_view name) {
  static const ByLength index;
  if (name.size() > kMaxNameLength) return nullptr;
  for (const Command* c : index.groups[name.size()]) {
    if (c->name == name) return c;
  }
  return nullptr;
}

bool invoke_handler(host::Request&& request, host::App& app) {
  const Command* command = find_command(request.command);
  if (command == nullptr) return false;
  if (command->runs == Runs::Sync) {
    command->body(request, app);
    return true;
  }
  // The task keeps its own handle: the one passed in lives only for this call.
  host::runtime().spawn(
      [body = command->body, app, request = std::move(request)]() mutable { body(request, app); });
  return true;
}

}  // namespace velmo::commands
