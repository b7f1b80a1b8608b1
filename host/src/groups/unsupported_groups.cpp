// Groups this host has no part of: resources, image and menu know their command names and answer
// each with the "not supported" error. The channel group has nothing to fetch: every answer
// travels whole in the bridge's reply.
#include <iterator>
#include <string_view>

#include "group_table.h"

namespace host {

CommandGroup resources_group() {
  return detail::unsupported_group("resources", {"close"});
}

CommandGroup image_group() {
  return detail::unsupported_group("image", {"from_bytes", "from_path", "new", "rgba", "size"});
}

// clang-format off
constexpr std::string_view kMenuCommands[] = {
    "append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
    "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
    "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
    "set_checked", "set_enabled", "set_icon", "set_text", "text"};
// clang-format on

CommandGroup menu_group() {
  return detail::unsupported_group("menu", {std::begin(kMenuCommands), std::end(kMenuCommands)});
}

CommandGroup channel_group() {
  return detail::table_group(
      "channel",
      {{"fetch", [](const Request& r, App&) -> vx::Result<Json> {
          return vx::err("command " + r.command +
                         ": nothing to fetch, this host sends every answer in its reply");
        }}});
}

}  // namespace host
