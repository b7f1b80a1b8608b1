// Reading the process environment through a replaceable lookup, so that the locale rules can be
// tested without touching the test process's own environment.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace velmo::app {

// The value of one variable as raw bytes, or nullopt when it is unset.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The real environment, read afresh on every call.
std::optional<std::string> process_env(const char* name);

// The variable as UTF-8 text: nullopt when it is unset or its value is not valid UTF-8.
std::optional<std::string> env_utf8(const EnvLookup& env, const char* name);

}  // namespace velmo::app
