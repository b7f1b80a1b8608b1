#include "main/app/env.h"

#include <cstdlib>

#include "unicode/unicode.h"

namespace velmo::app {

std::optional<std::string> process_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> env_utf8(const EnvLookup& env, const char* name) {
  auto value = env(name);
  if (!value || !unicode::is_valid_utf8(*value)) return std::nullopt;
  return value;
}

}  // namespace velmo::app
