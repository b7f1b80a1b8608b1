/*
 * Derives a command line from the installer's kind and launches it: kinds that run themselves
 * start from the already open descriptor, anything else has its path handed to xdg-open.
 */
#include "main/update/start.h"

#include <sys/stat.h>

#include "main/process/child.h"
#include "main/update/name.h"

namespace velmo::update {

std::vector<std::string> installer_argv(const std::filesystem::path& file) {
  switch (start_with(file)) {
    case StartWith::Switches:
      return {file.string(), "/S", "/UPDATE", "/R"};
    case StartWith::Execute:
      return {file.string()};
    case StartWith::XdgOpen:
      break;
  }
  return {"xdg-open", file.string()};
}

vx::Status start_installer(const std::filesystem::path& file, int fd) {
  const StartWith how = start_with(file);
  // Has to come before the start, which needs the execute bit. Going through `fd` changes the
  // opened file even if the path names another by now.
  if (how == StartWith::Execute) (void)::fchmod(fd, 0755);  // if this fails, the start says why
  const auto argv = installer_argv(file);
  auto started = how == StartWith::XdgOpen ? process::start_detached(argv, /*quiet=*/true)
                                           : process::start_detached_fd(fd, argv, /*quiet=*/true);
  if (!started) return vx::err("Failed to start installer: " + started.error());
  return {};
}

}  // namespace velmo::update
