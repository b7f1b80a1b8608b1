// The path group's command table (see path_commands.h).
#include "path_commands.h"

#include "host/args.h"
#include "path_ops.h"

namespace host {
namespace detail {
namespace {

// A command of one required `path` argument.
template <auto F>
vx::Result<Json> one_path(const Request& r, const PathContext&) {
  // F is a template argument, so each use in the table is a plain function whose address fits
  // PathCommand's run pointer.
  auto p = args::required_string(r, "path");
  if (!p) return vx::err(std::move(p).error());
  return Json(F(*p));
}

std::string dirname_of(std::string_view p) {
  return path::dirname(p);
}
std::string extname_of(std::string_view p) {
  return path::extname(p);
}
std::string normalize_of(std::string_view p) {
  return path::normalize(p);
}
// The bool result makes the JSON answer true or false, where its neighbours answer with a string.
bool is_absolute_of(std::string_view p) {
  return path::is_absolute(p);
}

vx::Result<Json> basename(const Request& r, const PathContext&) {
  auto p = args::required_string(r, "path");
  if (!p) return vx::err(std::move(p).error());
  auto ext = args::optional_string(r, "ext");
  if (!ext) return vx::err(std::move(ext).error());
  // `ext` has two levels: whether reading it succeeded, checked above, and whether it was given at
  // all. The view points into `ext`, which outlives the call. "/a/b.txt" with ".txt" gives "b".
  return Json(path::basename(*p, *ext ? std::optional<std::string_view>(**ext) : std::nullopt));
}

vx::Result<Json> join(const Request& r, const PathContext&) {
  auto parts = args::required_string_array(r, "paths");
  if (!parts) return vx::err(std::move(parts).error());
  return Json(path::join(*parts));
}

vx::Result<Json> resolve(const Request& r, const PathContext& c) {
  auto parts = args::required_string_array(r, "paths");
  if (!parts) return vx::err(std::move(parts).error());
  // The working directory matters when no part is absolute: "a", "/b", "c" gives "/b/c" whatever
  // it is.
  return Json(path::resolve(*parts, c.cwd));
}

vx::Result<Json> resolve_directory(const Request& r, const PathContext& c) {
  auto kind = args::required_string(r, "directory");
  if (!kind) return vx::err(std::move(kind).error());
  auto sub = args::optional_string(r, "path");
  if (!sub) return vx::err(std::move(sub).error());
  auto dir = directory_of(*kind, c.identifier, c.env);
  if (!dir) return vx::err(std::move(dir).error());
  if (!*sub || (*sub)->empty()) return Json(*dir);
  // Joining, unlike resolve, does not restart at a leading "/": "/home/u" with "/x" gives
  // "/home/u/x".
  return Json(path::join({*dir, **sub}));
}

// These names become the group's entry names, so they must match what pages send.
constexpr PathCommand kCommands[] = {
    {"basename", &basename},
    {"dirname", &one_path<&dirname_of>},
    {"extname", &one_path<&extname_of>},
    {"is_absolute", &one_path<&is_absolute_of>},
    {"join", &join},
    {"normalize", &one_path<&normalize_of>},
    {"resolve", &resolve},
    {"resolve_directory", &resolve_directory},
};

}  // namespace

std::span<const PathCommand> path_commands() {
  // The span refers to a table with static storage, so it and the names in it stay valid while the
  // program runs.
  return kCommands;
}

}  // namespace detail
}  // namespace host
