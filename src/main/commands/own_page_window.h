// The own-page rule applied to a host window (any thread; the address is read through the host).
#pragma once

#include "host/window.h"

namespace velmo::commands {

// is_own_page (own_page.h) for `window`'s label and its web view's current address; false when
// the address cannot be read.
bool is_own_page(host::Window& window);

}  // namespace velmo::commands
