#include "main/commands/answer.h"

#include "host/args.h"
#include "host/webview.h"

namespace velmo::commands {

vx::Result<std::shared_ptr<host::Window>> calling_window(const host::Request& request) {
  std::shared_ptr<host::Window> window =
      request.caller.webview ? request.caller.webview->window() : nullptr;
  if (!window) {
    return vx::err(host::args::error_text(request.command, "window",
                                          "the calling web view is not in a window"));
  }
  return window;
}

}  // namespace velmo::commands
