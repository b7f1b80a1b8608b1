// The path group's commands, apart from the app they run for (so that they can be tested alone).
//
// Arguments and answers (all strings are paths as UTF-8 text):
//   basename {path, ext?} -> string       dirname {path} -> string     extname {path} -> string
//   is_absolute {path} -> bool            normalize {path} -> string
//   join {paths: [string]} -> string      resolve {paths: [string]} -> string (absolute)
//   resolve_directory {directory: kind, path?} -> the kind's directory, joined with `path`
// (kinds: see directories.h).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "directories.h"
#include "host/request.h"

namespace host::detail {

struct PathContext {
  std::string identifier;  // the application's, for the app_* directory kinds
  Env env;
  std::string cwd;  // for resolve
};

struct PathCommand {
  std::string_view name;
  vx::Result<Json> (*run)(const Request& request, const PathContext& context);
};

std::span<const PathCommand> path_commands();

}  // namespace host::detail
