#include "main/commands/page_commands.h"

#include "host/args.h"
#include "main/commands/answer.h"
#include "main/commands/app_window_process.h"
#include "main/commands/own_page_window.h"
#include "main/process/child.h"

namespace velmo::commands {

void gate_command(host::Request& request, host::App&) {
  auto window = calling_window(request);
  if (!window) return request.answer.reject(window.error());
  if (!is_own_page(**window)) return request.answer.reject("gate: not the application's own page");
  answer(request, (*window)->show());
}

void app_ready_command(host::Request& request, host::App&) {
  auto window = calling_window(request);
  if (!window) return request.answer.reject(window.error());
  if (!is_own_page(**window)) return request.answer.reject("ready: not the application's own page");
  request.answer.resolve(nullptr);
}

void open_app_window_command(host::Request& request, host::App&) {
  auto url = host::args::required_string(request, "url");
  if (!url) return request.answer.reject(url.error());
  auto address = app_window_address(*url);
  if (!address) return request.answer.reject(address.error());
  auto program = own_executable();
  if (!program) return request.answer.reject(program.error());
  answer(request, process::start_detached({*program, *address}, /*quiet=*/false));
}

}  // namespace velmo::commands
