// The own-page rule: a call comes from the shell's own panel page in the main window.
#pragma once

#include <optional>
#include <string_view>

namespace velmo::commands {

// True exactly when the window is labelled "main" and its current address parses, is https and has
// the same serialised host as BUILTIN_PANEL_URL (the built-in address, never the one chosen at
// start-up). Port, path, query and fragment are not compared. `current_address` is nullopt when the
// web view's address cannot be read.
bool is_own_page(std::string_view window_label, std::optional<std::string_view> current_address);

}  // namespace velmo::commands
