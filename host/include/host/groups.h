// Built-in command groups: the host's own commands, which pages call as "plugin:GROUP|CMD".
//
// The bridge hands every admitted "plugin:GROUP|..." request to the group named GROUP, on the main
// thread, with the app it belongs to. A group that takes the request owns it and answers it exactly
// once (maybe later, from another thread); one that returns false has left it untouched and the
// host answers "command plugin:GROUP|CMD not found".
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/request.h"

namespace host {

class App;

struct CommandGroup {
  std::string name;
  std::function<bool(Request&& request, App& app)> handle;
};

// The part of a "plugin:GROUP|CMD" key after the first '|' ("" when there is none).
inline std::string_view group_command(std::string_view key) {
  auto bar = key.find('|');
  return bar == std::string_view::npos ? std::string_view{} : key.substr(bar + 1);
}

// The built-in groups, registered by the host in this order when it is built: path, event, window,
// webview, app, resources, image, menu, channel. `event_group` belongs to the host core
// (host/src/events*.cpp); the others live in host/src/groups/.
CommandGroup path_group();
CommandGroup event_group();
CommandGroup window_group();
CommandGroup webview_group();
CommandGroup app_group();
CommandGroup resources_group();
CommandGroup image_group();
CommandGroup menu_group();
CommandGroup channel_group();

// The host's own version, for the app group's "host_version" query: a release of this host, apart
// from the version of the application it runs (Context::package, the app group's "version").
inline constexpr std::string_view kHostVersion = "1.0.0";

}  // namespace host
