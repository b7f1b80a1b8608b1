#include "main/app/startup_trace.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/webview.h"
#include "host/window.h"

namespace velmo::app {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point first_mark() {
  static const Clock::time_point t0 = Clock::now();
  return t0;
}

gboolean on_first_map(GtkWidget* widget, GdkEvent*, gpointer) {
  startup_mark("main window mapped");
  g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(on_first_map), nullptr);
  return FALSE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      startup_mark("load started");
      break;
    case WEBKIT_LOAD_REDIRECTED:
      startup_mark("load redirected");
      break;
    case WEBKIT_LOAD_COMMITTED:
      startup_mark("load committed");
      break;
    case WEBKIT_LOAD_FINISHED:
      startup_mark("load finished");
      // The first page is what the trace is about; later loads are the page's own business.
      g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed),
                                           nullptr);
      break;
  }
}

void on_web_process_launch(WebKitWebContext* context, gpointer) {
  startup_mark("web process launched");
  g_signal_handlers_disconnect_by_func(context, reinterpret_cast<gpointer>(on_web_process_launch),
                                       nullptr);
}

}  // namespace

bool startup_trace_on() {
  static const bool on = [] {
    const char* value = std::getenv("VELMO_STARTUP_TRACE");
    return value && std::strcmp(value, "1") == 0;
  }();
  return on;
}

void startup_mark(const char* phase) {
  if (!startup_trace_on()) return;
  const Clock::time_point t0 = first_mark();
  const double since = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  const double wall =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::fprintf(stderr, "[velmo-startup] +%.1f ms %s (wall %.6f)\n", since, phase, wall);
}

void trace_web_process_launch() {
  if (!startup_trace_on()) return;
  // The engine emits this just before it starts a web process.
  g_signal_connect(webkit_web_context_get_default(), "initialize-web-extensions",
                   G_CALLBACK(on_web_process_launch), nullptr);
}

void trace_main_window(const std::shared_ptr<host::Window>& window) {
  if (!startup_trace_on() || !window) return;
  (void)window->run([](GtkWindow* gtk) {
    // Shown already, but its mapping is only reported once the loop runs again.
    g_signal_connect(gtk, "map-event", G_CALLBACK(on_first_map), nullptr);
  });
  if (auto webview = window->webview()) {
    (void)webview->run([](WebKitWebView* view) {
      g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    });
  }
}

}  // namespace velmo::app
