#include "main/commands/app_window_process.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "main/app/constants.h"
#include "main/commands/panel_host.h"

namespace velmo::commands {

vx::Result<std::string> app_window_address(std::string_view url) {
  auto admitted = admit_on_panel_host(url, app::BUILTIN_PANEL_URL,
                                      {.no_panel = "velmo_open_app_window: no panel address",
                                       .bad_address = "bad address",
                                       .foreign_host = "foreign host refused"});
  if (!admitted) return vx::err(std::move(admitted).error());
  return admitted->href();
}

vx::Result<std::string> own_executable() {
  std::vector<char> buf(4096);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return vx::err(std::string("cannot read /proc/self/exe: ") + std::strerror(errno));
    if (static_cast<std::size_t>(n) < buf.size())
      return std::string(buf.data(), static_cast<std::size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

}  // namespace velmo::commands
