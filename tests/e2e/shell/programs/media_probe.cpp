// The shell with WebKit's mock capture devices switched on in its main web view, so that camera
// and microphone requests reach the permission policy on a machine without devices. Everything
// else is the shipped start-up and setup step; the shipped program never turns mock devices on.
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "host/webview.h"
#include "main/app/setup.h"
#include "main/app/shell_main.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  velmo::app::run_windowed(args, [](velmo::app::ShellStart start, host::App& app) {
    vx::Status st = velmo::app::setup_app(std::move(start), app);
    if (!st) return st;
    if (auto main = app.window("main"); main && main->webview()) {
      (void)main->webview()->run([](WebKitWebView* view) {
        WebKitSettings* settings = webkit_web_view_get_settings(view);
        webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
        webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
      });
    }
    return st;
  });
}
