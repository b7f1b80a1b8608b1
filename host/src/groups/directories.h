// The directory kinds of the path group's resolve_directory, from the XDG base-directory and
// user-directory conventions. The environment is read on every call (through `Env`, so that tests
// can hand in their own); nothing is created on disk.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace host::detail {

// Looks an environment variable up; nullopt when unset.
using Env = std::function<std::optional<std::string>(const char* name)>;
Env process_env();

// The directory of `kind` for the application `identifier`. Kinds, matched ignoring case and "_"
// (so "app_data", "appData" and "AppData" are one):
//   home, config, data, local_data, cache, state, runtime, executable, font, temp,
//   desktop, document, download, audio, picture, public, template, video (user directories),
//   app_config, app_data, app_local_data, app_cache (the base kind + "/" + identifier),
//   app_log (state + "/" + identifier + "/logs").
// Fails for an unknown kind, for "resource" (this host serves its assets from memory, there is no
// resource directory), and when a needed variable (HOME, XDG_RUNTIME_DIR) is unset.
vx::Result<std::string> directory_of(std::string_view kind, std::string_view identifier,
                                     const Env& env);

}  // namespace host::detail
