// Host windows: one GTK window holding one web view, known by a unique label.
//
// A Window is a handle shared by whoever holds it (the app's window table, callers, listeners).
// Every operation may be called from any thread; it runs on the main thread (waiting for it when
// called elsewhere) and reports failure as a value, e.g. "window `x` is closed" once the window
// has gone. The GTK objects themselves are touched on the main thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "url/url.h"

typedef struct _GtkWindow GtkWindow;

namespace host {

class WebView;

struct LogicalSize {
  double width = 0;
  double height = 0;
};

// What a web view opens first: an external address, or a page the host serves itself from the
// application's embedded assets ("index.html" opens app://localhost/index.html).
struct WebviewUrl {
  enum class Kind { External, App } kind = Kind::App;
  velmo::url::Url external;  // Kind::External
  std::string app_path;  // Kind::App, relative to the app-local origin

  static WebviewUrl external_url(velmo::url::Url u) { return {Kind::External, std::move(u), {}}; }
  static WebviewUrl app_page(std::string path) { return {Kind::App, {}, std::move(path)}; }
};

struct WindowAttributes {
  std::string label;  // unique among open windows; ASCII letters, digits, '-', '/', ':', '_'
  WebviewUrl url = WebviewUrl::app_page("index.html");
  std::string title;
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_inner_size;
  bool maximized = false;
  bool resizable = true;
  bool decorated = true;
  bool visible = true;
  // The application's page scripts: top frame only, at document start, on every page load, after
  // the host's own page-side library.
  std::vector<std::string> page_scripts;
  // The host's own drag-and-drop handling. This host has none: the web engine's drag and drop
  // always reaches the page, and asking for host handling fails the window's creation.
  bool host_drag_drop = false;
};

// Resized: the window's size or position changed. CloseRequested: the user asked to close it (it
// then closes). Destroyed: the last event; the window is gone.
enum class WindowEventKind { Focused, Unfocused, Resized, CloseRequested, Destroyed };

struct WindowEvent {
  WindowEventKind kind;
};

using WindowListener = std::function<void(const WindowEvent&)>;

class Window {
 public:
  struct Impl;
  explicit Window(std::shared_ptr<Impl> impl);

  const std::string& label() const;
  bool is_closed() const;
  std::shared_ptr<WebView> webview() const;

  vx::Status show();
  vx::Status focus();
  vx::Status close();
  vx::Status set_size(LogicalSize size);  // inner size, logical pixels
  vx::Status center();                    // on the window's monitor's work area
  vx::Status maximize();
  vx::Status unmaximize();
  vx::Result<bool> is_maximized();
  vx::Status set_fullscreen(bool on);
  vx::Status set_decorations(bool on);
  vx::Status set_title(const std::string& title);
  vx::Result<std::string> title();

  // Runs `fn` with the GtkWindow on the main thread and waits for it. For queries the host has no
  // wrapper for; `fn` must not keep the pointer.
  vx::Status run(std::function<void(GtkWindow*)> fn);

  // Registers a listener for this window's events; it is called on the main thread. Fails once the
  // window is closed. Listeners live as long as the window.
  vx::Status on_event(WindowListener listener);

  Impl& impl() const { return *impl_; }

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace host
