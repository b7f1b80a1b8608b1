// The default window icon, in read-only data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "host/context.h"

namespace config::detail {

// 32x32 RGBA; drawn by tools/draw_icons.py, like the bundle icons.
host::Icon default_window_icon();

}  // namespace config::detail
