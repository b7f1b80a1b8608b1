// Host windows: building a GTK window with its web view, and the window operations.
#include "host/window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "app_impl.h"
#include "bridge.h"
#include "host/main_thread.h"
#include "live_handle.h"
#include "names.h"

namespace host {
namespace {

std::string closed_text(const std::string& label) {
  return "window `" + label + "` is closed";
}

int to_pixels(double logical) {
  return static_cast<int>(std::lround(logical));
}

void notify(Window::Impl& w, WindowEventKind kind) {
  // A listener may register another one; iterate over a copy.
  auto listeners = w.listeners;
  for (auto& l : listeners) {
    try {
      l(WindowEvent{kind});
    } catch (...) {
      std::fprintf(stderr, "host: a window listener threw an exception\n");
    }
  }
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  notify(*static_cast<Window::Impl*>(data), WindowEventKind::Focused);
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  notify(*static_cast<Window::Impl*>(data), WindowEventKind::Unfocused);
  return FALSE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  notify(*static_cast<Window::Impl*>(data), WindowEventKind::CloseRequested);
  return FALSE;  // the window closes
}

// Moves the window so that its frame is centred on its monitor's work area (main thread).
void center_now(Window::Impl& w) {
  w.center_pending = false;
  w.center_deadline.reset();
  GtkWindow* g = w.gtk;
  if (!g) return;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(g));
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(g));
  GdkMonitor* monitor = gdk ? gdk_display_get_monitor_at_window(display, gdk)
                            : gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  int width = 0, height = 0;
  gtk_window_get_size(g, &width, &height);
  if (w.requested_size) std::tie(width, height) = *w.requested_size;
  // The frame the window manager adds, as it is now.
  int frame_w = 0, frame_h = 0;
  if (gdk) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    int now_w = 0, now_h = 0;
    gtk_window_get_size(g, &now_w, &now_h);
    frame_w = std::max(0, frame.width - now_w);
    frame_h = std::max(0, frame.height - now_h);
  }
  gtk_window_move(g, area.x + (area.width - width - frame_w) / 2,
                  area.y + (area.height - height - frame_h) / 2);
}

bool size_settled(Window::Impl& w) {
  if (!w.gtk || gtk_window_is_maximized(w.gtk)) return false;
  if (!w.requested_size) return true;
  int width = 0, height = 0;
  gtk_window_get_size(w.gtk, &width, &height);
  return std::make_pair(width, height) == *w.requested_size;
}

gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto& w = *static_cast<Window::Impl*>(data);
  if (w.requested_size && std::make_pair(event->width, event->height) == *w.requested_size) {
    w.requested_size.reset();
  }
  if (w.center_pending && size_settled(w)) center_now(w);
  notify(w, WindowEventKind::Resized);
  return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer data) {
  auto& w = *static_cast<Window::Impl*>(data);
  if (w.center_pending && size_settled(w)) center_now(w);
  return FALSE;
}

void on_destroy(GtkWidget* widget, gpointer data) {
  auto& w = *static_cast<Window::Impl*>(data);
  App::Impl& app = *w.app;
  std::shared_ptr<Window> keep;  // holds the window's insides until this handler is done
  {
    std::lock_guard lock(app.windows_mutex);
    for (auto it = app.windows.begin(); it != app.windows.end(); ++it) {
      if (&(*it)->impl() == &w) {
        keep = *it;
        app.windows.erase(it);
        break;
      }
    }
  }
  w.closed = true;
  w.gtk = nullptr;
  if (auto& wv = w.webview) {
    if (wv->impl().view) g_signal_handlers_disconnect_by_data(wv->impl().view, &wv->impl());
    wv->impl().view = nullptr;
    wv->impl().closed = true;
  }
  g_signal_handlers_disconnect_by_data(widget, &w);
  w.center_deadline.reset();
  notify(w, WindowEventKind::Destroyed);
  w.listeners.clear();
}

}  // namespace

vx::Result<std::shared_ptr<Window>> create_window_on_main(App::Impl& app, WindowAttributes attrs) {
  assert_main_thread("create_window");
  if (!detail::is_plain_name(attrs.label)) {
    return vx::err("invalid window label `" + attrs.label +
                   "`: use ASCII letters, digits, '-', '/', ':' and '_'");
  }
  if (app.find_window(attrs.label)) {
    return vx::err("a window labelled `" + attrs.label + "` already exists");
  }
  if (attrs.host_drag_drop) return vx::err("this host has no drag-and-drop handling of its own");

  std::string address;
  if (attrs.url.kind == WebviewUrl::Kind::External) {
    address = attrs.url.external.href();
  } else {
    std::string_view path = attrs.url.app_path;
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    address = std::string(kAppOrigin) + "/" + std::string(path);
  }

  auto wv_impl = std::make_shared<WebView::Impl>();
  wv_impl->app = &app;
  wv_impl->label = attrs.label;
  auto webview = std::make_shared<WebView>(wv_impl);
  auto w_impl = std::make_shared<Window::Impl>();
  w_impl->app = &app;
  w_impl->label = attrs.label;
  w_impl->webview = webview;
  auto window = std::make_shared<Window>(w_impl);
  wv_impl->window = window;

  WebKitWebView* view = create_bridged_webview(app, webview, attrs.page_scripts);
  if (!view) return vx::err("cannot create the web view of window `" + attrs.label + "`");
  wv_impl->view = view;
  track_shown_address(*wv_impl);

  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  auto* gtk = GTK_WINDOW(widget);
  w_impl->gtk = gtk;
  gtk_window_set_title(gtk, attrs.title.c_str());
  gtk_window_set_default_size(gtk, to_pixels(attrs.inner_size.width),
                              to_pixels(attrs.inner_size.height));
  if (attrs.min_inner_size) {
    GdkGeometry geometry{};
    geometry.min_width = to_pixels(attrs.min_inner_size->width);
    geometry.min_height = to_pixels(attrs.min_inner_size->height);
    gtk_window_set_geometry_hints(gtk, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(gtk, attrs.resizable);
  gtk_window_set_decorated(gtk, attrs.decorated);
  if (app.default_icon) gtk_window_set_icon(gtk, app.default_icon.get());
  gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(view));

  g_signal_connect(widget, "focus-in-event", G_CALLBACK(on_focus_in), w_impl.get());
  g_signal_connect(widget, "focus-out-event", G_CALLBACK(on_focus_out), w_impl.get());
  g_signal_connect(widget, "delete-event", G_CALLBACK(on_delete), w_impl.get());
  g_signal_connect(widget, "configure-event", G_CALLBACK(on_configure), w_impl.get());
  g_signal_connect(widget, "window-state-event", G_CALLBACK(on_window_state), w_impl.get());
  g_signal_connect(widget, "destroy", G_CALLBACK(on_destroy), w_impl.get());

  {
    std::lock_guard lock(app.windows_mutex);
    app.windows.push_back(window);
  }
  gtk_application_add_window(app.gtk_app.get(), gtk);
  if (attrs.maximized) gtk_window_maximize(gtk);
  if (attrs.visible) gtk_widget_show_all(widget);
  webkit_web_view_load_uri(view, address.c_str());
  return window;
}

// ---- Window -----------------------------------------------------------------

Window::Window(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

const std::string& Window::label() const {
  return impl_->label;
}
bool Window::is_closed() const {
  return impl_->closed.load();
}
std::shared_ptr<WebView> Window::webview() const {
  return impl_->webview;
}

namespace {

// Runs `op` with the live GtkWindow on the main thread; a closed window is a failure.
template <class F>
auto with_window(Window::Impl& w, F op) {
  return detail::with_live_handle(w.gtk, "host window operation", closed_text(w.label), op);
}

}  // namespace

vx::Status Window::show() {
  return with_window(*impl_, [](GtkWindow* g) { gtk_widget_show_all(GTK_WIDGET(g)); });
}

vx::Status Window::focus() {
  return with_window(*impl_, [](GtkWindow* g) { gtk_window_present(g); });
}

vx::Status Window::close() {
  return with_window(*impl_, [](GtkWindow* g) { gtk_window_close(g); });
}

vx::Status Window::set_size(LogicalSize size) {
  if (!(size.width >= 1 && size.height >= 1) || !std::isfinite(size.width) ||
      !std::isfinite(size.height)) {
    return vx::err("invalid window size");
  }
  return with_window(*impl_, [this, size](GtkWindow* g) {
    int width = to_pixels(size.width), height = to_pixels(size.height);
    int now_w = 0, now_h = 0;
    gtk_window_get_size(g, &now_w, &now_h);
    if (now_w != width || now_h != height) impl_->requested_size = std::make_pair(width, height);
    gtk_window_resize(g, width, height);
  });
}

vx::Status Window::center() {
  return with_window(*impl_, [this](GtkWindow*) {
    auto& w = *impl_;
    if (size_settled(w)) {
      center_now(w);
      return;
    }
    // Centre once the window manager has applied the pending size, or at the deadline.
    w.center_pending = true;
    if (!w.center_deadline) {
      w.center_deadline.reset(g_timeout_add(
          500,
          [](gpointer data) -> gboolean {
            auto& pending = *static_cast<Window::Impl*>(data);
            pending.center_deadline.release();  // this source ends here
            if (pending.center_pending) center_now(pending);
            return G_SOURCE_REMOVE;
          },
          &w));
    }
  });
}

vx::Status Window::maximize() {
  return with_window(*impl_, [](GtkWindow* g) { gtk_window_maximize(g); });
}

vx::Status Window::unmaximize() {
  return with_window(*impl_, [](GtkWindow* g) { gtk_window_unmaximize(g); });
}

vx::Result<bool> Window::is_maximized() {
  return with_window(*impl_, [](GtkWindow* g) -> vx::Result<bool> {
    return static_cast<bool>(gtk_window_is_maximized(g));
  });
}

vx::Status Window::set_fullscreen(bool on) {
  return with_window(*impl_, [on](GtkWindow* g) {
    if (on)
      gtk_window_fullscreen(g);
    else
      gtk_window_unfullscreen(g);
  });
}

vx::Status Window::set_decorations(bool on) {
  return with_window(*impl_, [on](GtkWindow* g) { gtk_window_set_decorated(g, on); });
}

vx::Status Window::set_title(const std::string& title) {
  return with_window(*impl_, [&title](GtkWindow* g) { gtk_window_set_title(g, title.c_str()); });
}

vx::Result<std::string> Window::title() {
  return with_window(*impl_, [](GtkWindow* g) -> vx::Result<std::string> {
    const char* t = gtk_window_get_title(g);
    return std::string(t ? t : "");
  });
}

vx::Status Window::run(std::function<void(GtkWindow*)> fn) {
  return with_window(*impl_, [&fn](GtkWindow* g) { fn(g); });
}

vx::Status Window::on_event(WindowListener listener) {
  return with_window(
      *impl_, [this, &listener](GtkWindow*) { impl_->listeners.push_back(std::move(listener)); });
}

}  // namespace host
