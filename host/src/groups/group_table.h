// A built-in group as a table of command names. Every command of the table answers on the main
// thread, inside the group's handler, with a JSON value or an error text; an entry without a
// function answers the host's "not supported" error. Names outside the table are left to the
// host's not-found answer.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "host/groups.h"
#include "host/request.h"

namespace host::detail {

using GroupFn = std::function<vx::Result<Json>(const Request& request, App& app)>;

struct GroupEntry {
  std::string_view name;
  GroupFn run;  // empty: not supported by this host
};

// "command plugin:GROUP|CMD is not supported by this host"
std::string unsupported_text(std::string_view command);

CommandGroup table_group(std::string name, std::vector<GroupEntry> entries);

// A group that knows `names` and supports none of them.
CommandGroup unsupported_group(std::string name, std::vector<std::string_view> names);

}  // namespace host::detail
