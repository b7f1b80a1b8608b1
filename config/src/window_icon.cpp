/*
 * Compiles the pixel table in and hands it out as an icon.
 */
#include "window_icon.h"

namespace config::detail {
namespace {

constexpr std::uint32_t kSize = 32;
alignas(4) constexpr std::uint8_t kPixels[] = {
#include "window_icon_pixels.inc"
};
// Four bytes per pixel: 4096.
static_assert(sizeof(kPixels) == kSize * kSize * 4);

}  // namespace

host::Icon default_window_icon() {
  return host::Icon{kSize, kSize, kPixels};
}

}  // namespace config::detail
