// The implicit input that command bodies read besides their payload keys (host::args::Reader takes
// it in the body's order); the bodies answer through host::answer_with.
#pragma once

#include <memory>

#include "base/result.h"
#include "host/request.h"
#include "host/window.h"

namespace velmo::commands {

// The calling window: the host window that holds the calling web view. Fails (with the host's
// argument-error text for the key "window") only when the web view is not in a window.
vx::Result<std::shared_ptr<host::Window>> calling_window(const host::Request& request);

}  // namespace velmo::commands
