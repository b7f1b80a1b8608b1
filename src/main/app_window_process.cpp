#include "main/app_window_process.h"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "glib/owned.h"
#include "main/constants.h"
#include "url/url.h"

namespace velmo::shell {

vx::Result<std::string> app_window_address(std::string_view url) {
  auto builtin = url::parse(BUILTIN_PANEL_URL);
  if (!builtin) return vx::err("velmo_open_app_window: no panel address");
  auto parsed = url::parse(url);
  if (!parsed) return vx::err("bad address");
  if (parsed->scheme != "https" || !parsed->host || parsed->host != builtin->host) {
    return vx::err("foreign host refused");
  }
  return parsed->href();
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

vx::Status start_detached(const std::string& program, const std::string& argument) {
  std::vector<char*> argv = {const_cast<char*>(program.c_str()),
                             const_cast<char*>(argument.c_str()), nullptr};
  GError* raw = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib forks an intermediate child that starts the program and
  // exits; GLib reaps the intermediate, and the program belongs to init from then on.
  const gboolean ok = g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_CHILD_INHERITS_STDIN,
                                    nullptr, nullptr, nullptr, &raw);
  vx::glib::ErrorPtr error(raw);
  if (!ok) return vx::err(vx::glib::message_of(error.get()));
  return {};
}

}  // namespace velmo::shell
