// The character rule shared by window labels and event names (not a public header).
#pragma once

#include <string_view>

namespace host::detail {

// Non-empty; ASCII letters, digits and '-', '/', ':', '_' only.
inline bool is_plain_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace host::detail
