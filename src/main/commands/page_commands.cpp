#include "main/commands/page_commands.h"

#include "host/args.h"
#include "main/commands/answer.h"
#include "main/commands/app_window_process.h"
#include "main/commands/own_page_window.h"
#include "main/process/child.h"

namespace velmo::commands {

void gate_command(host::Request& request, host::App&) {
  host::args::Reader in(request);
  auto window = in.take(calling_window(request));
  if (!in) return request.answer.reject(in.error());
  if (!is_own_page(*window)) return request.answer.reject("gate: not the application's own page");
  host::answer_with(request.answer, window->show());
}

void app_ready_command(host::Request& request, host::App&) {
  host::args::Reader in(request);
  auto window = in.take(calling_window(request));
  if (!in) return request.answer.reject(in.error());
  if (!is_own_page(*window)) return request.answer.reject("ready: not the application's own page");
  request.answer.resolve(nullptr);
}

void open_app_window_command(host::Request& request, host::App&) {
  host::args::Reader in(request);
  auto url = in.required_string("url");
  auto address = in.read([&] { return app_window_address(url); });
  auto program = in.read([] { return own_executable(); });
  if (!in) return request.answer.reject(in.error());
  host::answer_with(request.answer, process::start_detached({program, address}, /*quiet=*/false));
}

}  // namespace velmo::commands
