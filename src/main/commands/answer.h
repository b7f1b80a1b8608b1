// Helpers that every command body uses to read its implicit inputs and to answer.
#pragma once

#include <memory>

#include "base/result.h"
#include "host/request.h"
#include "host/window.h"

namespace velmo::commands {

// The calling window: the host window that holds the calling web view. Fails (with the host's
// argument-error text for the key "window") only when the web view is not in a window.
vx::Result<std::shared_ptr<host::Window>> calling_window(const host::Request& request);

// Answers with the value, or rejects with the error text.
void answer(host::Request& request, const vx::Result<host::Json>& result);
// Answers null on success, or rejects with the error text.
void answer(host::Request& request, const vx::Status& status);

}  // namespace velmo::commands
