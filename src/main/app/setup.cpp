#include "main/app/setup.h"

#include <cstdio>
#include <cstdlib>

#include "host/webview.h"
#include "main/app/boot_language.h"
#include "main/app/constants.h"
#include "main/app/setup_signin.h"
#include "main/app/start_address.h"
#include "main/app/startup_trace.h"
#include "main/page/script.h"
#include "main/permissions/policy.h"
#include "main/update/slot.h"
#include "shared-signin/signin_switch.h"
#include "url/url.h"

namespace velmo::app {
namespace {

host::WebviewUrl main_window_url(const std::string& start_address) {
  auto target = start_target(start_address);
  if (!target) {
    // Only an address that the entry or the hand-off has already built reaches here, so a parse
    // failure means a broken build rather than bad input.
    std::fprintf(stderr, "%s\n", target.error().c_str());
    std::abort();
  }
  if (auto* external = std::get_if<url::Url>(&*target)) {
    return host::WebviewUrl::external_url(std::move(*external));
  }
  return host::WebviewUrl::app_page(std::get<AppLocalPage>(*target).path);
}

// The host of the panel address as the URL parser writes it, for the permission policy.
std::optional<std::string> allowed_host(const std::string& panel_url) {
  auto parsed = url::parse(panel_url);
  if (!parsed) return std::nullopt;
  return parsed->host;
}

}  // namespace

vx::Status setup_app(ShellStart start, host::App& app) {
  startup_mark("setup");

  // The updater's state; an UpdateSlot already held stays.
  app.manage<update::UpdateSlot>();

  std::string start_address;
  if (velmo::signin::shared_signin_enabled()) {
    start_address = signin_start_address(start.panel_url);
  } else {
    std::fputs("[velmo-signin] start: off\n", stderr);
    start_address = start.panel_url;
  }

  startup_mark("start address");

  host::WindowAttributes attributes;
  attributes.label = std::string(MAIN_WINDOW_LABEL);
  attributes.url = main_window_url(start_address);
  attributes.title = start.title;
  attributes.inner_size = {1280, 800};
  attributes.min_inner_size = host::LogicalSize{480, 360};
  attributes.maximized = true;
  attributes.host_drag_drop = false;
  attributes.page_scripts = {page::main_window_page_script(start.panel_url, boot_language())};
  trace_web_process_launch();
  auto window = app.create_window(std::move(attributes));
  if (!window) return vx::err(std::move(window).error());
  std::shared_ptr<host::Window> main_window = *window;
  std::shared_ptr<host::WebView> webview = main_window->webview();
  startup_mark("main window created");
  trace_main_window(main_window);

  if (webview) {
    // Failures to reach the web view leave it without the setting or the policy.
    (void)webview->run(permissions::enable_webrtc_media);
    if (begins_with_http(start.panel_url)) {
      (void)webview->run([host = allowed_host(start.panel_url)](WebKitWebView* view) {
        permissions::install_permission_handler(view, host);
      });
    }
  }

  if (velmo::signin::shared_signin_enabled()) {
    follow_signouts_elsewhere(main_window, start.panel_url);
  }
  startup_mark("setup done");
  return {};
}

}  // namespace velmo::app
