/*
 * Turns a list of named functions into the handler of a command group. The handler looks for the
 * first entry whose name equals the command's own part and answers the request on the spot, with
 * the function's result or with a rejection. It returns true once an entry matched, and false
 * without having answered when none did.
 */
#include "group_table.h"

#include <exception>
#include <memory>

namespace host::detail {

std::string unsupported_text(std::string_view command) {
  return "command " + std::string(command) + " is not supported by this host";
}

CommandGroup table_group(std::string name, std::vector<GroupEntry> entries) {
  // Copies of the handler share this table, which lives as long as the last of them. Entry names
  // are views, so the text they point to must outlive it.
  auto table = std::make_shared<const std::vector<GroupEntry>>(std::move(entries));
  return CommandGroup{std::move(name), [table](Request&& request, App& app) {
                        const std::string_view cmd = group_command(request.command);
                        for (const GroupEntry& e : *table) {
                          if (e.name != cmd) continue;
                          if (!e.run) {
                            request.answer.reject(unsupported_text(request.command));
                            return true;
                          }
                          // Nothing may escape into the bridge's C callback.
                          try {
                            answer_with(request.answer, e.run(request, app));
                          } catch (const std::exception& ex) {
                            request.answer.reject(request.command + " failed: " + ex.what());
                          } catch (...) {
                            request.answer.reject(request.command + " failed");
                          }
                          return true;
                        }
                        return false;
                      }};
}

CommandGroup unsupported_group(std::string name, std::vector<std::string_view> names) {
  std::vector<GroupEntry> entries;
  for (std::string_view n : names) entries.push_back({n, nullptr});
  return table_group(std::move(name), std::move(entries));
}

}  // namespace host::detail
