// A fixed environment for the locale rules.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "main/app/env.h"

namespace velmo::app::testing {

inline EnvLookup fake_env(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

}  // namespace velmo::app::testing
