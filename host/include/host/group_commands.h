// The command names of the groups the host knows by name only, in byte order: resources, image
// and menu answer each of theirs with the "not supported" error; the tray has no group at all (its
// commands come from the page-side library and are answered "not found"). The permission manifests
// grant exactly these names.
#pragma once

#include <string_view>

namespace host {

inline constexpr std::string_view kResourcesCommands[] = {"close"};

inline constexpr std::string_view kImageCommands[] = {"from_bytes", "from_path", "new", "rgba",
                                                      "size"};

// clang-format off
inline constexpr std::string_view kMenuCommands[] = {
    "append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
    "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
    "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
    "set_checked", "set_enabled", "set_icon", "set_text", "text"};

inline constexpr std::string_view kTrayCommands[] = {
    "get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
    "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
    "set_title", "set_tooltip", "set_visible"};
// clang-format on

}  // namespace host
