/*
 * Compares a stored sign-out marker with the last one seen and, when it is newer, clears the web
 * view's data and loads the panel again. The timer thread and the focus listener share one test
 * and one stamp, but only the thread uses the result, to decide when to stop.
 */
#include "signin/signout_watcher.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "host/webview.h"
#include "shared-signin/marker.h"
#include "shared-signin/signin_dir.h"
#include "signin/last_seen.h"
#include "signin/signin_log.h"
#include "url/url.h"

namespace velmo::shell {

bool check_signed_out_elsewhere(host::Window& window, const std::string& panel_url) {
  std::shared_ptr<host::WebView> webview = window.webview();
  if (!webview) return false;

  const std::int64_t marker = signin::read_signed_out_at(signin::signin_dir());
  if (marker > LAST_SEEN_SIGNED_OUT_AT.load()) {
    // The stamp moves before the web view is touched, so a later test that reads the same marker
    // goes straight to the check at the end.
    LAST_SEEN_SIGNED_OUT_AT.exchange(marker);
    signin_log("signed out elsewhere: clearing this app's cookies and showing the sign-in wall");
    (void)webview->clear_all_browsing_data();
    if (auto address = url::parse(panel_url)) return static_cast<bool>(webview->navigate(*address));
  }
  // Asking for the URL only probes whether the web view still answers; the address itself is not
  // used.
  return static_cast<bool>(webview->url());
}

void run_signout_watcher(std::shared_ptr<host::Window> window, std::string panel_url) {
  do {
    // Sleeping first puts the thread's first test one interval after the start.
    std::this_thread::sleep_for(WATCH_INTERVAL);
  } while (check_signed_out_elsewhere(*window, panel_url));
}

void on_main_window_event(const host::WindowEvent& event, host::Window& window,
                          const std::string& panel_url) {
  if (event.kind != host::WindowEventKind::Focused) return;
  (void)check_signed_out_elsewhere(window, panel_url);
}

void follow_signouts(const std::shared_ptr<host::Window>& main_window,
                     const std::string& panel_url) {
  // The window owns its listeners and drops them when it is destroyed, so the handle held here
  // does not keep it alive.
  (void)main_window->on_event([window = main_window, panel_url](const host::WindowEvent& event) {
    on_main_window_event(event, *window, panel_url);
  });
  try {
    std::thread(run_signout_watcher, main_window, panel_url).detach();
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "[velmo-signin] fatal: the sign-out watcher cannot start: %s\n", e.what());
    std::abort();
  }
}

}  // namespace velmo::shell
