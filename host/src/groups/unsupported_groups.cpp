// Groups this host has no part of: resources, image and menu know their command names and answer
// each with the "not supported" error. The channel group has nothing to fetch: every answer
// travels whole in the bridge's reply.
#include <iterator>
#include <string_view>

#include "group_table.h"
#include "host/group_commands.h"

namespace host {

CommandGroup resources_group() {
  return detail::unsupported_group("resources",
                                   {std::begin(kResourcesCommands), std::end(kResourcesCommands)});
}

CommandGroup image_group() {
  return detail::unsupported_group("image", {std::begin(kImageCommands), std::end(kImageCommands)});
}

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
