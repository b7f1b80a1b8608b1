// The window group: the window queries of the default permission set and the maximise toggle of
// the drag region, against GTK. The group runs on the main thread, so each Window::run call below
// runs its function at once, there.
//
// Positions and sizes are physical pixels (GDK's logical pixels times the window's scale factor):
// {x, y} and {width, height}. A monitor is {name, scaleFactor, position, size, workArea: {position,
// size}}, name null when the monitor does not tell it. The target is the window named by the
// optional `label` argument, else the calling one.
#include <gtk/gtk.h>

#include <cctype>
#include <optional>
#include <string>

#include "glib/owned.h"
#include "group_table.h"
#include "group_target.h"
#include "host/args.h"
#include "host/main_thread.h"

namespace host {
namespace {

using detail::GroupEntry;

Json point(double x, double y) {
  return Json{{"x", x}, {"y", y}};
}
Json size(double w, double h) {
  return Json{{"width", w}, {"height", h}};
}

Json monitor_json(GdkMonitor* m) {
  if (!m) return nullptr;
  const int scale = gdk_monitor_get_scale_factor(m);
  GdkRectangle g, work;
  gdk_monitor_get_geometry(m, &g);
  gdk_monitor_get_workarea(m, &work);
  const char* model = gdk_monitor_get_model(m);
  return Json{{"name", model ? Json(model) : Json(nullptr)},
              {"scaleFactor", scale},
              {"position", point(g.x * scale, g.y * scale)},
              {"size", size(g.width * scale, g.height * scale)},
              {"workArea",
               {{"position", point(work.x * scale, work.y * scale)},
                {"size", size(work.width * scale, work.height * scale)}}}};
}

GdkWindowState gdk_state(GtkWindow* w) {
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w));
  return g ? gdk_window_get_state(g) : GdkWindowState(0);
}

// A query of the target window: `q` runs with its GtkWindow on the main thread.
template <class Q>
detail::GroupFn query(Q q) {
  return [q](const Request& r, App& app) -> vx::Result<Json> {
    auto w = detail::target_window(r, app);
    if (!w) return vx::err(std::move(w).error());
    Json out;
    vx::Status st = (*w)->run([&](GtkWindow* g) { out = q(g); });
    if (!st) return vx::err(std::move(st).error());
    return out;
  };
}

// GTK's gboolean answers as JSON booleans (a gboolean is an int and would become a number).
template <gboolean (*F)(GtkWindow*)>
Json window_flag(GtkWindow* w) {
  return F(w) != FALSE;
}
template <gboolean (*F)(GtkWidget*)>
Json widget_flag(GtkWindow* w) {
  return F(GTK_WIDGET(w)) != FALSE;
}

template <GdkWindowState Flag>
Json has_state(GtkWindow* w) {
  return (gdk_state(w) & Flag) != 0;
}

Json inner_position(GtkWindow* w) {
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
  int x = 0, y = 0;
  if (GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w))) {
    gdk_window_get_origin(g, &x, &y);
  } else {
    gtk_window_get_position(w, &x, &y);
  }
  return point(x * scale, y * scale);
}

Json inner_size(GtkWindow* w) {
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
  int width = 0, height = 0;
  gtk_window_get_size(w, &width, &height);
  return size(width * scale, height * scale);
}

// The frame's rectangle (window-manager decorations included); the client area's while unmapped.
std::optional<GdkRectangle> frame(GtkWindow* w) {
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w));
  if (!g) return std::nullopt;
  GdkRectangle r;
  gdk_window_get_frame_extents(g, &r);
  return r;
}

Json outer_position(GtkWindow* w) {
  auto f = frame(w);
  if (!f) return inner_position(w);
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
  return point(f->x * scale, f->y * scale);
}

Json outer_size(GtkWindow* w) {
  auto f = frame(w);
  if (!f) return inner_size(w);
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
  return size(f->width * scale, f->height * scale);
}

Json current_monitor(GtkWindow* w) {
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w));
  if (!g) return nullptr;
  return monitor_json(gdk_display_get_monitor_at_window(gdk_window_get_display(g), g));
}

Json cursor_position(GtkWindow* w) {
  GdkDisplay* d = gtk_widget_get_display(GTK_WIDGET(w));
  GdkSeat* seat = d ? gdk_display_get_default_seat(d) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  int x = 0, y = 0;
  if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
  return point(x * scale, y * scale);
}

Json theme(GtkWindow*) {
  GtkSettings* s = gtk_settings_get_default();
  if (!s) return "light";
  gboolean prefer_dark = FALSE;
  gchar* raw_name = nullptr;
  g_object_get(s, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &raw_name,
               nullptr);
  vx::glib::CharPtr name(raw_name);
  std::string n = name ? name.get() : "";
  for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool dark_theme = n.ends_with("-dark") || n.ends_with(":dark");
  return prefer_dark || dark_theme ? "dark" : "light";
}

// Every monitor of the display the calling window is on (the default display as a fallback).
template <class F>
void each_monitor(F f) {
  GdkDisplay* d = gdk_display_get_default();
  if (!d) return;
  const int n = gdk_display_get_n_monitors(d);
  for (int i = 0; i < n; ++i) f(gdk_display_get_monitor(d, i));
}

vx::Result<Json> available_monitors(const Request&, App&) {
  assert_main_thread("plugin:window|available_monitors");
  Json out = Json::array();
  each_monitor([&](GdkMonitor* m) { out.push_back(monitor_json(m)); });
  return out;
}

vx::Result<Json> primary_monitor(const Request&, App&) {
  assert_main_thread("plugin:window|primary_monitor");
  GdkDisplay* d = gdk_display_get_default();
  return monitor_json(d ? gdk_display_get_primary_monitor(d) : nullptr);
}

// The monitor whose physical rectangle holds the physical point {x, y}; null when none does.
vx::Result<Json> monitor_from_point(const Request& r, App&) {
  assert_main_thread("plugin:window|monitor_from_point");
  std::optional<double> xy[2];
  const char* keys[2] = {"x", "y"};
  for (int i = 0; i < 2; ++i) {
    auto v = args::optional_number(r, keys[i]);
    if (!v) return vx::err(std::move(v).error());
    if (!*v) return vx::err(args::error_text(r.command, keys[i], "missing required key"));
    xy[i] = *v;
  }
  Json found = nullptr;
  each_monitor([&](GdkMonitor* m) {
    if (!found.is_null()) return;
    const int s = gdk_monitor_get_scale_factor(m);
    GdkRectangle g;
    gdk_monitor_get_geometry(m, &g);
    if (*xy[0] >= g.x * s && *xy[0] < (g.x + g.width) * s && *xy[1] >= g.y * s &&
        *xy[1] < (g.y + g.height) * s) {
      found = monitor_json(m);
    }
  });
  return found;
}

vx::Result<Json> get_all_windows(const Request&, App& app) {
  Json out = Json::array();
  for (const auto& w : app.windows()) {
    if (!w->is_closed()) out.push_back(w->label());
  }
  return out;
}

// Desktop windows have no mobile activity or scene; say so rather than answer a made-up name.
vx::Result<Json> no_mobile_name(const Request& r, App&) {
  return vx::err("command " + r.command + ": windows of this desktop host have none");
}

vx::Result<Json> toggle_maximize(const Request& r, App& app) {
  if (vx::Status own = detail::only_own(r); !own) return vx::err(std::move(own).error());
  auto w = detail::target_window(r, app);
  if (!w) return vx::err(std::move(w).error());
  bool resizable = false;
  vx::Status st =
      (*w)->run([&](GtkWindow* g) { resizable = gtk_window_get_resizable(g) != FALSE; });
  if (!st) return vx::err(std::move(st).error());
  if (!resizable) return Json(nullptr);  // a fixed-size window cannot be maximised
  auto maximized = (*w)->is_maximized();
  if (!maximized) return vx::err(std::move(maximized).error());
  st = *maximized ? (*w)->unmaximize() : (*w)->maximize();
  if (!st) return vx::err(std::move(st).error());
  return Json(nullptr);
}

// The group's names that this host does not support.
// clang-format off
constexpr std::string_view kNotSupported[] = {
    "center", "close", "create", "destroy", "hide", "maximize", "minimize",
    "request_user_attention", "set_always_on_bottom", "set_always_on_top",
    "set_background_color", "set_badge_count", "set_badge_label", "set_closable",
    "set_content_protected", "set_cursor_grab", "set_cursor_icon", "set_cursor_position",
    "set_cursor_visible", "set_decorations", "set_effects", "set_enabled", "set_focus",
    "set_focusable", "set_fullscreen", "set_icon", "set_ignore_cursor_events", "set_max_size",
    "set_maximizable", "set_min_size", "set_minimizable", "set_overlay_icon", "set_position",
    "set_progress_bar", "set_resizable", "set_shadow", "set_simple_fullscreen", "set_size",
    "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title", "set_title_bar_style",
    "set_visible_on_all_workspaces", "show", "start_dragging", "start_resize_dragging",
    "toggle_maximize", "unmaximize", "unminimize"};
// clang-format on

}  // namespace

CommandGroup window_group() {
  std::vector<GroupEntry> e = {
      {"get_all_windows", get_all_windows},
      {"scale_factor",
       query([](GtkWindow* w) -> Json { return gtk_widget_get_scale_factor(GTK_WIDGET(w)); })},
      {"inner_position", query(inner_position)},
      {"outer_position", query(outer_position)},
      {"inner_size", query(inner_size)},
      {"outer_size", query(outer_size)},
      {"is_fullscreen", query(has_state<GDK_WINDOW_STATE_FULLSCREEN>)},
      {"is_minimized", query(has_state<GDK_WINDOW_STATE_ICONIFIED>)},
      {"is_maximized", query(window_flag<gtk_window_is_maximized>)},
      {"is_focused", query(window_flag<gtk_window_is_active>)},
      {"is_decorated", query(window_flag<gtk_window_get_decorated>)},
      {"is_resizable", query(window_flag<gtk_window_get_resizable>)},
      // GTK maximises exactly the resizable windows, and lets the window manager minimise every
      // normal one.
      {"is_maximizable", query(window_flag<gtk_window_get_resizable>)},
      {"is_minimizable", query([](GtkWindow* w) -> Json {
         return gtk_window_get_type_hint(w) == GDK_WINDOW_TYPE_HINT_NORMAL;
       })},
      {"is_closable", query(window_flag<gtk_window_get_deletable>)},
      {"is_visible", query(widget_flag<gtk_widget_get_visible>)},
      {"is_enabled", query(widget_flag<gtk_widget_get_sensitive>)},
      {"title", query([](GtkWindow* w) -> Json {
         const char* t = gtk_window_get_title(w);
         return t ? t : "";
       })},
      {"current_monitor", query(current_monitor)},
      {"primary_monitor", primary_monitor},
      {"monitor_from_point", monitor_from_point},
      {"available_monitors", available_monitors},
      {"cursor_position", query(cursor_position)},
      {"theme", query(theme)},
      {"is_always_on_top", query(has_state<GDK_WINDOW_STATE_ABOVE>)},
      {"activity_name", no_mobile_name},
      {"scene_identifier", no_mobile_name},
      {"internal_toggle_maximize", toggle_maximize},
  };
  // The group's other commands change windows in ways this host does not offer pages.
  for (std::string_view name : kNotSupported) e.push_back({name, nullptr});
  return detail::table_group("window", std::move(e));
}

}  // namespace host
