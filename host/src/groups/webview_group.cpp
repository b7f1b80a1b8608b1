// The webview group: the web-view queries of the default permission set and the inspector
// toggle. Runs on the main thread; positions and sizes are physical pixels, like the window
// group's. The target is the web view named by the optional `label` argument (a web view's label
// is its window's), else the calling one.
#include <webkit2/webkit2.h>

#include "group_table.h"
#include "group_target.h"

namespace host {
namespace {

using detail::GroupEntry;

template <class Q>
detail::GroupFn query(Q q) {
  return [q](const Request& r, App& app) -> vx::Result<Json> {
    auto v = detail::target_webview(r, app);
    if (!v) return vx::err(std::move(v).error());
    Json out;
    vx::Status st = (*v)->run([&](WebKitWebView* view) { out = q(GTK_WIDGET(view)); });
    if (!st) return vx::err(std::move(st).error());
    return out;
  };
}

vx::Result<Json> get_all_webviews(const Request&, App& app) {
  Json out = Json::array();
  for (const auto& w : app.windows()) {
    auto v = w->webview();
    if (w->is_closed() || !v) continue;
    out.push_back(Json{{"label", v->label()}, {"windowLabel", w->label()}});
  }
  return out;
}

Json position(GtkWidget* view) {
  int x = 0, y = 0;
  if (GtkWidget* top = gtk_widget_get_toplevel(view); top && top != view) {
    gtk_widget_translate_coordinates(view, top, 0, 0, &x, &y);
  }
  const int scale = gtk_widget_get_scale_factor(view);
  return Json{{"x", x * scale}, {"y", y * scale}};
}

Json size(GtkWidget* view) {
  const int scale = gtk_widget_get_scale_factor(view);
  return Json{{"width", gtk_widget_get_allocated_width(view) * scale},
              {"height", gtk_widget_get_allocated_height(view) * scale}};
}

// Opens the WebKit inspector, or closes it when it is open. Developer extras are switched on for
// the web view the first time, which the inspector needs.
vx::Result<Json> toggle_devtools(const Request& r, App& app) {
  if (vx::Status own = detail::only_own(r); !own) return vx::err(std::move(own).error());
  auto v = detail::target_webview(r, app);
  if (!v) return vx::err(std::move(v).error());
  vx::Status st = (*v)->run([](WebKitWebView* view) {
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    if (!webkit_settings_get_enable_developer_extras(settings)) {
      webkit_settings_set_enable_developer_extras(settings, TRUE);
    }
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
    if (webkit_web_inspector_get_web_view(inspector)) {
      webkit_web_inspector_close(inspector);
    } else {
      webkit_web_inspector_show(inspector);
    }
  });
  if (!st) return vx::err(std::move(st).error());
  return Json(nullptr);
}

// The group's names that this host does not support.
// clang-format off
constexpr std::string_view kNotSupported[] = {
    "clear_all_browsing_data", "create_webview", "create_webview_window", "print", "reparent",
    "set_webview_auto_resize", "set_webview_background_color", "set_webview_focus",
    "set_webview_position", "set_webview_size", "set_webview_zoom", "webview_close",
    "webview_hide", "webview_show"};
// clang-format on

}  // namespace

CommandGroup webview_group() {
  std::vector<GroupEntry> e = {
      {"get_all_webviews", get_all_webviews},
      {"webview_position", query(position)},
      {"webview_size", query(size)},
      {"internal_toggle_devtools", toggle_devtools},
  };
  for (std::string_view name : kNotSupported) e.push_back({name, nullptr});
  return detail::table_group("webview", std::move(e));
}

}  // namespace host
