// Constants of the context that must parse: a failure is a broken build, not a run-time condition,
// so it ends the process at once with a line on standard error.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "base/result.h"

namespace config::detail {

[[noreturn]] inline void broken_constant(const char* what, const std::string& why) {
  std::fprintf(stderr, "velmo: invalid built-in %s: %s\n", what, why.c_str());
  std::abort();
}

// The value of `result`; a failure is a broken constant.
template <class T>
T expect_constant(vx::Result<T> result, const char* what) {
  if (!result) broken_constant(what, result.error());
  return std::move(result).value();
}

}  // namespace config::detail
