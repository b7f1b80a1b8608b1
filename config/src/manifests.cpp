/*
 * Builds the permission manifests from the constant name tables below. A command name becomes an
 * allow- and a deny- permission, a group's defaults become a list of allow- identifiers, and the
 * core manifest's default set in turn lists the groups' default sets. build_access_tables follows
 * these links from the core set down to the commands and aborts when one does not resolve, so the
 * spelling made by permission_id and the ":default" suffix must stay in step with it. The
 * application manifest has no default set: its permissions are granted directly.
 */
#include "manifests.h"

#include <iterator>
#include <vector>

#include "host/group_commands.h"

namespace config::detail {
namespace {

using Names = std::vector<std::string_view>;

// `commands` decides which permissions exist and `defaults` which of them are granted: set_title
// of core:window has both permissions but is not among the defaults, so no grant follows from it.
// A name in `defaults` that is missing from `commands` would yield an identifier without a
// permission and abort the process when the access tables are built.
struct CoreGroup {
  std::string_view key;  // manifest key, "core:" + the host's group name
  // The views do not own their text, so a name must come from storage that lasts as long as this
  // table, such as a literal.
  Names commands;        // every command of the group
  Names defaults;        // the default set, by command name, in its order
};

// Every command of a group whose names the host exports.
template <std::size_t N>
Names all_of(const std::string_view (&names)[N]) {
  // Taking the array by reference keeps its length N, which a pointer parameter would lose. A name
  // added to the host's list gets its permissions here without an edit, but no place in the
  // defaults.
  return {std::begin(names), std::end(names)};
}

// The application's own commands: the dispatcher's 17 and three without a handler.
const Names kAppCommands = {
    "tts_available",
    "tts_speak",
    "tts_stop",
    "velmo_app_ready",
    "velmo_gate_open",
    "velmo_gate_show",
    "velmo_open_app_window",
    "velmo_open_window",
    "velmo_signin_forget",
    "velmo_signin_forget_here",
    "velmo_signin_mint",
    "velmo_signin_share",
    "velmo_signin_state",
    "velmo_update_begin",
    "velmo_update_chunk",
    "velmo_update_install",
    "velmo_window_ctl",
    "zept_devtools",
    "zept_private_window",
    "zept_set_options",
};

// The host's core groups. The core default set lists the groups' default sets in this order.
const CoreGroup kCoreGroups[] = {
    {"core:path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"},
     {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
      "is_absolute"}},
    {"core:event",
     {"emit", "emit_to", "listen", "unlisten"},
     {"listen", "unlisten", "emit", "emit_to"}},
    {"core:window",
     {"activity_name",
      "available_monitors",
      "center",
      "close",
      "create",
      "current_monitor",
      "cursor_position",
      "destroy",
      "get_all_windows",
      "hide",
      "inner_position",
      "inner_size",
      "internal_toggle_maximize",
      "is_always_on_top",
      "is_closable",
      "is_decorated",
      "is_enabled",
      "is_focused",
      "is_fullscreen",
      "is_maximizable",
      "is_maximized",
      "is_minimizable",
      "is_minimized",
      "is_resizable",
      "is_visible",
      "maximize",
      "minimize",
      "monitor_from_point",
      "outer_position",
      "outer_size",
      "primary_monitor",
      "request_user_attention",
      "scale_factor",
      "scene_identifier",
      "set_always_on_bottom",
      "set_always_on_top",
      "set_background_color",
      "set_badge_count",
      "set_badge_label",
      "set_closable",
      "set_content_protected",
      "set_cursor_grab",
      "set_cursor_icon",
      "set_cursor_position",
      "set_cursor_visible",
      "set_decorations",
      "set_effects",
      "set_enabled",
      "set_focus",
      "set_focusable",
      "set_fullscreen",
      "set_icon",
      "set_ignore_cursor_events",
      "set_max_size",
      "set_maximizable",
      "set_min_size",
      "set_minimizable",
      "set_overlay_icon",
      "set_position",
      "set_progress_bar",
      "set_resizable",
      "set_shadow",
      "set_simple_fullscreen",
      "set_size",
      "set_size_constraints",
      "set_skip_taskbar",
      "set_theme",
      "set_title",
      "set_title_bar_style",
      "set_visible_on_all_workspaces",
      "show",
      "start_dragging",
      "start_resize_dragging",
      "theme",
      "title",
      "toggle_maximize",
      "unmaximize",
      "unminimize"},
     {"get_all_windows",    "scale_factor",
      "inner_position",     "outer_position",
      "inner_size",         "outer_size",
      "is_fullscreen",      "is_minimized",
      "is_maximized",       "is_focused",
      "is_decorated",       "is_resizable",
      "is_maximizable",     "is_minimizable",
      "is_closable",        "is_visible",
      "is_enabled",         "title",
      "current_monitor",    "primary_monitor",
      "monitor_from_point", "available_monitors",
      "cursor_position",    "theme",
      "is_always_on_top",   "activity_name",
      "scene_identifier",   "internal_toggle_maximize"}},
    {"core:webview",
     {"clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
      "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
      "set_webview_background_color", "set_webview_focus", "set_webview_position",
      "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide", "webview_position",
      "webview_show", "webview_size"},
     {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
    {"core:app",
     {"app_hide", "app_show", "bundle_type", "default_window_icon", "fetch_data_store_identifiers",
      "identifier", "name", "register_listener", "remove_data_store", "remove_listener",
      "set_app_theme", "set_dock_visibility", "supports_multiple_windows", "host_version",
      "version"},
     {"version", "name", "host_version", "identifier", "bundle_type", "register_listener",
      "remove_listener", "supports_multiple_windows"}},
    {"core:image",
     all_of(host::kImageCommands),
     {"new", "from_bytes", "from_path", "rgba", "size"}},
    {"core:resources", all_of(host::kResourcesCommands), {"close"}},
    {"core:menu",
     all_of(host::kMenuCommands),
     {"new",
      "append",
      "prepend",
      "insert",
      "remove",
      "remove_at",
      "items",
      "get",
      "popup",
      "create_default",
      "set_as_app_menu",
      "set_as_window_menu",
      "text",
      "set_text",
      "is_enabled",
      "set_enabled",
      "set_accelerator",
      "set_as_windows_menu_for_nsapp",
      "set_as_help_menu_for_nsapp",
      "is_checked",
      "set_checked",
      "set_icon"}},
    {"core:tray",
     all_of(host::kTrayCommands),
     {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
      "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template",
      "set_show_menu_on_left_click"}},
};

// Makes two permissions for a command, so n distinct names give 2n entries: "emit_to" becomes
// "allow-emit-to" and "deny-emit-to". The default set is left to the caller.
host::Manifest manifest_of(const Names& commands) {
  host::Manifest m;
  for (std::string_view command : commands) {
    // The command keeps its underscores inside the lists, because that is the name a page calls
    // and the access tables copy; only the identifier is hyphenated.
    host::Permission allow{permission_id("allow-", command), {std::string(command)}, {}};
    host::Permission deny{permission_id("deny-", command), {}, {std::string(command)}};
    // emplace keeps the first entry for an identifier, so a name listed twice adds nothing.
    m.permissions.emplace(allow.identifier, std::move(allow));
    m.permissions.emplace(deny.identifier, std::move(deny));
  }
  return m;
}

// The members are permission identifiers for a group, but names of other default sets for the core
// manifest; their order is kept.
host::PermissionSet default_set(std::vector<std::string> members) {
  return host::PermissionSet{"default", "", std::move(members)};
}

}  // namespace

// Serves both the permissions and the default members, so the two spellings agree: "allow-" and
// "is_always_on_top" give "allow-is-always-on-top". The mapping cannot be reversed: names that
// differ only in underscore and hyphen would share an identifier.
std::string permission_id(std::string_view prefix, std::string_view command) {
  std::string id(prefix);
  for (char c : command) id.push_back(c == '_' ? '-' : c);
  return id;
}

host::PermissionManifests build_permission_manifests() {
  host::PermissionManifests manifests;
  manifests.emplace(kAppManifest, manifest_of(kAppCommands));

  std::vector<std::string> core_members;
  for (const CoreGroup& group : kCoreGroups) {
    host::Manifest m = manifest_of(group.commands);
    std::vector<std::string> members;
    for (std::string_view command : group.defaults)
      members.push_back(permission_id("allow-", command));
    m.default_set = default_set(std::move(members));
    manifests.emplace(group.key, std::move(m));
    // Gives, for example, "core:path:default"; the access tables cut at the last colon to get back
    // the manifest key, so the suffix cannot change on its own.
    core_members.push_back(std::string(group.key) + ":default");
  }
  host::Manifest core;
  // The core manifest gets no permissions of its own, just this set, which can be built only after
  // the loop has collected the groups.
  core.default_set = default_set(std::move(core_members));
  manifests.emplace(kCoreManifest, std::move(core));
  return manifests;
}

}  // namespace config::detail
