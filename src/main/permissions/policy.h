// The main web view's permission policy: location and user-media requests are granted, without a
// prompt, while the web view shows a page on the panel address's host; everything else is denied.
// Main thread only (GTK emits "permission-request" there).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "main/permissions/decision.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitPermissionRequest WebKitPermissionRequest;

namespace velmo::permissions {

// The kind of a WebKit permission request (by GType, derived types included).
PermissionKind permission_kind(WebKitPermissionRequest* request);

// Connects the policy to `webview` with its own copy of `allowed_host`; the connection owns the
// copy and frees it (free_allowed_host) when the web view goes away.
void install_permission_handler(WebKitWebView* webview, std::optional<std::string> allowed_host);

// Turns on WebRTC and media streams in `webview`'s settings (nothing when it has none).
void enable_webrtc_media(WebKitWebView* webview);

}  // namespace velmo::permissions
