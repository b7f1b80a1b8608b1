// The path group: path texts and the user's directories (see path_commands.h).
#include <filesystem>
#include <system_error>

#include "group_table.h"
#include "host/app.h"
#include "path_commands.h"

namespace host {

CommandGroup path_group() {
  std::vector<detail::GroupEntry> entries;
  for (const detail::PathCommand& c : detail::path_commands()) {
    // The function pointer is captured by value. The context is built anew for each request, so a
    // changed working directory or environment is seen.
    entries.push_back({c.name, [run = c.run](const Request& r, App& app) {
                         std::error_code ec;
                         // The error_code form reports failure without throwing, for instance when
                         // the directory has been removed; "/" then stands in for it.
                         std::filesystem::path cwd = std::filesystem::current_path(ec);
                         detail::PathContext context{app.context().config.identifier,
                                                     detail::process_env(),
                                                     ec ? std::string("/") : cwd.string()};
                         return run(r, context);
                       }});
  }
  return detail::table_group("path", std::move(entries));
}

}  // namespace host
