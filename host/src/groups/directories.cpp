/*
 * Turns a directory kind and an application identifier into an absolute path text, keeping no
 * state between calls. directory_of folds the kind's spelling and then tries the kinds in a fixed
 * order: those that need no HOME, the base directories, the user directories, and last the
 * application's own, which are built on the base ones. Variables go through absolute_var, so a
 * relative value counts as unset. Besides the environment, user_dir also reads user-dirs.dirs
 * below the config directory, which is why config is worked out before it is called.
 */
#include "directories.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>

#include "path_ops.h"

namespace host::detail {
namespace {

std::optional<std::string> absolute_var(const Env& env, const char* name) {
  auto v = env(name);
  if (v && path::is_absolute(*v)) return v;
  return std::nullopt;  // unset, empty or relative: the conventions say to ignore it
}

// normalize() keeps one trailing "/", which is dropped here so that callers can append "/" and a
// name: "/home/u//" becomes "/home/u". The size check leaves the root "/" whole.
std::string clean(std::string p) {
  p = path::normalize(p);
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// A value of user-dirs.dirs: "$HOME/..." or an absolute path, inside double quotes, with
// backslash escapes. nullopt for anything else.
std::optional<std::string> user_dirs_value(std::string_view raw, const std::string& home) {
  if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') return std::nullopt;
  raw = raw.substr(1, raw.size() - 2);
  std::string v;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // A backslash is dropped and the character after it is taken as it stands; one at the very end
    // has nothing to escape and is kept.
    if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
    v += raw[i];
  }
  // "$HOME" must end the value or be followed by "/". With home "/home/u", "$HOME/Music" gives
  // "/home/u/Music", while "$HOMES/x" is not expanded and, not being absolute, is refused below.
  if (v.rfind("$HOME", 0) == 0 && (v.size() == 5 || v[5] == '/')) return home + v.substr(5);
  if (path::is_absolute(v)) return v;
  return std::nullopt;
}

// A user directory (XDG_<NAME>_DIR): the variable, else its line in user-dirs.dirs, else the
// conventional fallback (the home directory, or ~/Desktop for the desktop).
std::string user_dir(const Env& env, const std::string& home, const std::string& config,
                     const std::string& name) {
  const std::string var = "XDG_" + name + "_DIR";
  if (auto v = absolute_var(env, var.c_str())) return *v;
  // A file that cannot be opened ends the loop at once, which leads to the fallback.
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  std::optional<std::string> found;
  while (std::getline(in, line)) {
    std::string_view l = line;
    while (!l.empty() && std::isspace(static_cast<unsigned char>(l.front()))) l.remove_prefix(1);
    while (!l.empty() && std::isspace(static_cast<unsigned char>(l.back()))) l.remove_suffix(1);
    // The "=" must follow the name directly; comment lines, which start with "#", are skipped here
    // too.
    if (l.rfind(var + "=", 0) != 0) continue;
    // A later line with a refused value leaves an earlier good one in place.
    if (auto v = user_dirs_value(l.substr(var.size() + 1), home)) found = v;  // the last one wins
  }
  if (found) return *found;
  return name == "DESKTOP" ? home + "/Desktop" : home;
}

// "app_local_data" and "appLocalData" both become "applocaldata", so the kind names compared in
// directory_of must be lower case without "_". The cast to unsigned char is needed because tolower
// is undefined for negative values.
std::string fold(std::string_view kind) {
  std::string k;
  for (char c : kind) {
    if (c != '_') k += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return k;
}

}  // namespace

Env process_env() {
  return [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    // The text is copied, so the result does not depend on the environment's storage afterwards.
    return std::string(v);
  };
}

vx::Result<std::string> directory_of(std::string_view kind, std::string_view identifier,
                                     const Env& env) {
  const std::string k = fold(kind);
  if (k == "temp") return clean(absolute_var(env, "TMPDIR").value_or("/tmp"));
  if (k == "resource") {
    return vx::err("the resource directory is not available: this host serves its assets itself");
  }
  if (k == "runtime") {
    auto v = absolute_var(env, "XDG_RUNTIME_DIR");
    if (!v) return vx::err("the runtime directory is unknown: XDG_RUNTIME_DIR is not set");
    return clean(*v);
  }

  // The kinds above work without HOME. From here on a missing or relative HOME fails first, even
  // for an unknown kind.
  const auto home_var = absolute_var(env, "HOME");
  if (!home_var) return vx::err("the home directory is unknown: HOME is not set");
  const std::string home = clean(*home_var);
  auto base = [&](const char* var, const char* fallback) {
    // With HOME "/home/u" and XDG_DATA_HOME unset, data becomes "/home/u/.local/share". With HOME
    // "/" the doubled "/" is folded by clean().
    return clean(absolute_var(env, var).value_or(home + "/" + fallback));
  };
  const std::string config = base("XDG_CONFIG_HOME", ".config");
  const std::string data = base("XDG_DATA_HOME", ".local/share");
  const std::string cache = base("XDG_CACHE_HOME", ".cache");
  const std::string state = base("XDG_STATE_HOME", ".local/state");

  struct Simple {
    const char* kind;
    std::string value;
  };
  const Simple simple[] = {
      {"home", home},
      {"config", config},
      {"data", data},
      {"localdata", data},
      {"cache", cache},
      {"state", state},
      {"executable", base("XDG_BIN_HOME", ".local/bin")},
      {"font", data + "/fonts"},
  };
  for (const Simple& s : simple) {
    if (k == s.kind) return s.value;
  }

  struct User {
    const char* kind;
    const char* name;
  };
  // Pairs the folded kind with the middle of its variable's name: "audio" is looked up as
  // XDG_MUSIC_DIR.
  const User users[] = {
      {"desktop", "DESKTOP"},    {"document", "DOCUMENTS"}, {"download", "DOWNLOAD"},
      {"audio", "MUSIC"},        {"picture", "PICTURES"},   {"public", "PUBLICSHARE"},
      {"template", "TEMPLATES"}, {"video", "VIDEOS"},
  };
  for (const User& u : users) {
    if (k == u.kind) return clean(user_dir(env, home, config, u.name));
  }

  if (k.rfind("app", 0) == 0) {
    // The identifier becomes one path component directly below a base directory. A "/" or ".."
    // would lead elsewhere, and an empty one or "." would name the base itself. The check sits
    // inside the "app" branch, so other kinds work with any identifier.
    if (identifier.empty() || identifier.find('/') != std::string_view::npos || identifier == "." ||
        identifier == "..") {
      return vx::err("the application identifier cannot name a directory");
    }
    const std::string id(identifier);
    const Simple apps[] = {
        {"appconfig", config + "/" + id},       {"appdata", data + "/" + id},
        {"applocaldata", data + "/" + id},      {"appcache", cache + "/" + id},
        {"applog", state + "/" + id + "/logs"},
    };
    for (const Simple& a : apps) {
      if (k == a.kind) return a.value;
    }
  }
  // Also reached by kinds that start with "app" but match no entry; the text quotes the kind as
  // the caller spelled it.
  return vx::err("unknown directory kind `" + std::string(kind) + "`");
}

}  // namespace host::detail
