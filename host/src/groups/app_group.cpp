// The app group: the application's identity from its context, the host's own version, and the
// registry of page listeners for application-level events. This host raises no such events (it
// has no back button or similar), so the registry is only kept, per web view, for pages that
// register and remove listeners as they would elsewhere. The other names of the group are not
// supported.
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>

#include "group_table.h"
#include "host/app.h"
#include "host/args.h"

namespace host {
namespace {

using detail::GroupEntry;

struct AppListeners {
  std::mutex mutex;
  // (web view label, event name) -> the page's handler ids
  std::map<std::tuple<std::string, std::string>, std::set<std::uint64_t>> by_view;
};

AppListeners& listeners(App& app) {
  app.manage<AppListeners>();  // once; later calls keep the first
  return *app.state<AppListeners>();
}

struct ListenerArgs {
  std::string event;
  std::uint64_t handler;
};

vx::Result<ListenerArgs> listener_args(const Request& r) {
  auto event = args::required_string(r, "event");
  if (!event) return vx::err(std::move(event).error());
  auto handler = args::optional_unsigned(r, "handler");
  if (!handler) return vx::err(std::move(handler).error());
  if (!*handler) return vx::err(args::error_text(r.command, "handler", "missing required key"));
  return ListenerArgs{std::move(*event), **handler};
}

vx::Result<Json> register_listener(const Request& r, App& app) {
  auto a = listener_args(r);
  if (!a) return vx::err(std::move(a).error());
  AppListeners& l = listeners(app);
  std::lock_guard lock(l.mutex);
  l.by_view[{r.caller.webview_label, a->event}].insert(a->handler);
  return Json(nullptr);
}

vx::Result<Json> remove_listener(const Request& r, App& app) {
  auto a = listener_args(r);
  if (!a) return vx::err(std::move(a).error());
  AppListeners& l = listeners(app);
  std::lock_guard lock(l.mutex);
  auto it = l.by_view.find({r.caller.webview_label, a->event});
  if (it == l.by_view.end() || it->second.erase(a->handler) == 0) {
    return vx::err("no listener " + std::to_string(a->handler) + " for `" + a->event +
                   "` is registered");
  }
  if (it->second.empty()) l.by_view.erase(it);
  return Json(nullptr);
}

std::string version_text(const Context& c) {
  if (!c.config.version.empty()) return c.config.version;
  const SemVer& v = c.package.version;
  std::string s =
      std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  if (!v.pre.empty()) s += "-" + v.pre;
  if (!v.build.empty()) s += "+" + v.build;
  return s;
}

// How the application was installed, as far as the host can tell: an AppImage announces itself
// through APPIMAGE; otherwise null (unknown).
vx::Result<Json> bundle_type(const Request&, App&) {
  const char* appimage = std::getenv("APPIMAGE");
  if (appimage && *appimage) return Json("appimage");
  return Json(nullptr);
}

// The group's names that this host does not support.
// clang-format off
constexpr std::string_view kNotSupported[] = {
    "app_hide", "app_show", "default_window_icon", "fetch_data_store_identifiers",
    "remove_data_store", "set_app_theme", "set_dock_visibility"};
// clang-format on

}  // namespace

CommandGroup app_group() {
  std::vector<GroupEntry> e = {
      {"name",
       [](const Request&, App& app) -> vx::Result<Json> {
         const Context& c = app.context();
         return Json(c.config.product_name.empty() ? c.package.name : c.config.product_name);
       }},
      {"version",
       [](const Request&, App& app) -> vx::Result<Json> {
         return Json(version_text(app.context()));
       }},
      {"identifier",
       [](const Request&, App& app) -> vx::Result<Json> {
         return Json(app.context().config.identifier);
       }},
      {"host_version",
       [](const Request&, App&) -> vx::Result<Json> { return Json(std::string(kHostVersion)); }},
      {"bundle_type", bundle_type},
      {"supports_multiple_windows",
       [](const Request&, App&) -> vx::Result<Json> { return Json(true); }},
      {"register_listener", register_listener},
      {"remove_listener", remove_listener},
  };
  for (std::string_view name : kNotSupported) e.push_back({name, nullptr});
  return detail::table_group("app", std::move(e));
}

}  // namespace host
