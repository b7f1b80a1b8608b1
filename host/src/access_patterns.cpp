// Compiling the patterns of access entries. Called while the application builds its context, once
// per pattern; never at request time.
#include <utility>

#include "host/context.h"

namespace host {
namespace {

bool absent_or_empty(const std::optional<std::string>& component) {
  return !component || component->empty();
}

}  // namespace

vx::Result<RemotePattern> compile_remote_pattern(std::string_view source) {
  auto parsed = velmo::urlpattern::parse_constructor_string(source);
  if (!parsed) return vx::err("remote pattern \"" + std::string(source) + "\": " + parsed.error());
  velmo::urlpattern::Init init = std::move(parsed).value();

  // A host written without a port admits the scheme's default port only.
  if (init.hostname && !init.hostname->empty() && absent_or_empty(init.port)) init.port = "";
  // An origin-like pattern admits every page of that origin.
  if (absent_or_empty(init.search)) init.search = "*";
  if (absent_or_empty(init.hash)) init.hash = "*";
  if (absent_or_empty(init.pathname) || *init.pathname == "/") init.pathname = "*";

  auto compiled = velmo::urlpattern::Pattern::compile(init);
  if (!compiled) {
    return vx::err("remote pattern \"" + std::string(source) + "\": " + compiled.error());
  }
  return RemotePattern{std::string(source), std::move(compiled).value()};
}

vx::Result<LabelPattern> compile_label_pattern(std::string_view source) {
  auto compiled = velmo::glob::Pattern::compile(source);
  if (!compiled)
    return vx::err("label pattern \"" + std::string(source) + "\": " + compiled.error());
  return LabelPattern{std::string(source), std::move(compiled).value()};
}

}  // namespace host
