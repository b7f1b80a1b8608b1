/*
 * Chooses a command line by the installer's kind and launches it detached by its path, passing a
 * launch failure on as prefixed text.
 */
#include "update_start.h"

#include <sys/stat.h>

#include "child_process.h"
#include "update_name.h"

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

vx::Status start_installer(const std::filesystem::path& file) {
  struct stat st {};
  // Only the kind executed directly gets its mode changed, and before the launch that depends on
  // it; a file that cannot be examined goes straight to the launch.
  if (start_with(file) == StartWith::Execute && ::stat(file.c_str(), &st) == 0) {
    (void)::chmod(file.c_str(), 0755);  // if this fails, the start below reports why
  }
  if (auto started = process::start_detached(installer_argv(file), /*quiet=*/true); !started) {
    return vx::err("Failed to start installer: " + started.error());
  }
  return {};
}

}  // namespace velmo::update
