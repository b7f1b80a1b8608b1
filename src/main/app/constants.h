// Fixed values of the shell that several of its parts share.
#pragma once

#include <cstddef>
#include <string_view>

#include "build_settings.h"

namespace velmo::app {

// The built-in panel address: the panel page on the platform's web-application origin. The query is
// part of the constant and is never built from parts.
inline constexpr std::string_view BUILTIN_PANEL_URL = velmo::settings::kBuiltinPanelUrl;

// The main window's label; the own-page rule and the access tables recognise the main window by it.
inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";

// Stack size of the thread that builds the application context.
inline constexpr std::size_t CONTEXT_STACK_SIZE = 8u * 1024u * 1024u;

}  // namespace velmo::app
