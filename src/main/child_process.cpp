#include "child_process.h"

#include <glib.h>
#include <sys/wait.h>

#include "glib/owned.h"

namespace velmo::process {

namespace {

std::vector<char*> c_argv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  out.reserve(argv.size() + 1);
  for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

GSpawnFlags flags_for(bool quiet) {
  int flags = G_SPAWN_SEARCH_PATH | G_SPAWN_CHILD_INHERITS_STDIN;
  if (quiet) flags |= G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL;
  return static_cast<GSpawnFlags>(flags);
}

}  // namespace

// A NUL inside an argument would silently cut it short; such a start fails instead.
vx::Status check_argv(const std::vector<std::string>& argv) {
  if (argv.empty()) return vx::err("no program");
  for (const auto& a : argv) {
    if (a.find('\0') != std::string::npos) return vx::err("argument contains a NUL byte");
  }
  return {};
}

vx::Result<bool> run_and_wait(const std::vector<std::string>& argv, bool quiet) {
  if (auto s = check_argv(argv); !s) return vx::err(s.error());
  auto args = c_argv(argv);
  int status = 0;
  GError* raw = nullptr;
  const gboolean started = g_spawn_sync(nullptr, args.data(), nullptr, flags_for(quiet), nullptr,
                                        nullptr, nullptr, nullptr, &status, &raw);
  vx::glib::ErrorPtr error(raw);
  if (!started) return vx::err(vx::glib::message_of(error.get()));
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

vx::Status start_detached(const std::vector<std::string>& argv, bool quiet) {
  if (auto s = check_argv(argv); !s) return s;
  auto args = c_argv(argv);
  GError* raw = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD, GLib double-forks and reaps the intermediate child.
  const gboolean started = g_spawn_async(nullptr, args.data(), nullptr, flags_for(quiet), nullptr,
                                         nullptr, nullptr, &raw);
  vx::glib::ErrorPtr error(raw);
  if (!started) return vx::err(vx::glib::message_of(error.get()));
  return {};
}

}  // namespace velmo::process
