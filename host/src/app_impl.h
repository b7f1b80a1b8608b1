// The insides of App, Window and WebView, shared by the host's own sources (not a public header).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "glib/owned.h"
#include "host/access.h"
#include "host/app.h"

namespace host {

struct WebView::Impl {
  App::Impl* app = nullptr;  // the app outlives every window
  std::string label;
  std::weak_ptr<Window> window;
  std::atomic<bool> closed{false};

  // Main thread only.
  WebKitWebView* view = nullptr;  // owned by its GTK window; null once destroyed
  int clears_in_flight = 0;
  std::vector<std::string> loads_after_clear;
  // The address of the document the view last committed; empty before the first commit.
  std::string committed_uri;
  std::map<std::uint64_t, std::string> page_listeners;  // page handler id -> event name
};

struct Window::Impl {
  App::Impl* app = nullptr;
  std::string label;
  std::atomic<bool> closed{false};
  std::shared_ptr<WebView> webview;

  // Main thread only.
  GtkWindow* gtk = nullptr;  // a toplevel owns itself; null once destroyed
  std::vector<WindowListener> listeners;
  // Size changes and un-maximising land later, when the window manager has acted; a centring
  // asked meanwhile waits for them (or for a short deadline) so that it uses the final size.
  std::optional<std::pair<int, int>> requested_size;
  bool center_pending = false;
  vx::glib::SourceId center_deadline;
};

struct HostListener {
  std::string event;
  EventHandler handler;
};

struct App::Impl {
  Context context;
  std::string invoke_key;
  CommandHandler handler;
  SetupStep setup;
  std::vector<CommandGroup> groups;
  StateStore state;
  std::unique_ptr<AccessControl> access;
  std::weak_ptr<App::Impl> self;  // set by run(), for handing App handles to callbacks
  vx::glib::Obj<GtkApplication> gtk_app;
  vx::glib::Obj<GdkPixbuf> default_icon;    // the context's default window icon, if any
  WebKitWebContext* web_context = nullptr;  // the engine's default context, never freed

  // Names of the fallback channel, drawn per launch.
  std::string relay_world;
  std::string relay_handler;
  std::string relay_request_event;
  std::string relay_response_event;

  bool console_to_stdout = false;  // test aid, see builder
  bool setup_done = false;         // main thread
  std::atomic<bool> exit_requested{false};
  std::atomic<int> exit_code{0};

  mutable std::mutex windows_mutex;
  std::vector<std::shared_ptr<Window>> windows;  // open windows, creation order

  std::mutex listeners_mutex;
  std::map<ListenerId, HostListener> listeners;
  ListenerId next_listener = 1;

  // The open web view whose engine view is `view`; nullptr when none.
  std::shared_ptr<WebView> find_webview(WebKitWebView* view) const;
  std::shared_ptr<Window> find_window(std::string_view label) const;
};

// Builds a window with its web view (main thread).
vx::Result<std::shared_ptr<Window>> create_window_on_main(App::Impl& app, WindowAttributes attrs);

// The page-side bootstrap of one web view: every page-side API script called with the bridge's
// configuration for that view.
std::string page_library_for(const App::Impl& app, const std::string& label);
// The fallback relay, run in the private script world of the top frame.
std::string relay_script_for(const App::Impl& app);

// Keeps `webview.committed_uri` up to date (main thread, once per engine view).
void track_shown_address(WebView::Impl& webview);
// The address of the document the web view shows (main thread). The engine reports the address of
// a load as soon as the load starts, while the old document still runs; this is the current address
// while it keeps the origin of the last committed document (same-document navigations), else the
// committed address. Before the first commit, the engine's address.
std::string shown_address(const WebView::Impl& webview);

// Delivers an app event to one web view's page (main thread); nothing when it does not listen.
// `payload_script` is the payload as script-safe JSON text (detail::to_script_json).
void deliver_event(WebView::Impl& webview, std::string_view event,
                   const std::string& payload_script);

}  // namespace host
