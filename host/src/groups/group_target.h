// Which window or web view a window/webview group command is about: the one named by the
// optional `label` argument, else the caller's own.
#pragma once

#include <memory>

#include "base/result.h"
#include "host/app.h"

namespace host::detail {

vx::Result<std::shared_ptr<Window>> target_window(const Request& request, App& app);
vx::Result<std::shared_ptr<WebView>> target_webview(const Request& request, App& app);

// Commands that change a window or web view act on the caller's own only: a page must not
// maximise or open the inspector of another window. Fails for a `label` naming another one.
vx::Status only_own(const Request& request);

}  // namespace host::detail
