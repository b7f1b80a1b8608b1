/*
 * Answers the web view's permission signal. Each request is classed by its GType and decided
 * against the address shown at that moment, while the allowed host travels as the handler's user
 * data, fixed when the handler is connected.
 */
#include "main/permissions/policy.h"

#include <webkit2/webkit2.h>

namespace velmo::permissions {
namespace {

// The handler's user data; owned by the signal connection.
struct AllowedHost {
  // Without a value, every request on this connection is denied.
  std::optional<std::string> host;
};

// Runs as the closure's destroy notify, so the holder lives exactly as long as the connection that
// uses it.
void free_allowed_host(gpointer data, GClosure*) {
  delete static_cast<AllowedHost*>(data);
}

gboolean on_permission_request(WebKitWebView* webview, WebKitPermissionRequest* request,
                               gpointer data) {
  const auto* allowed = static_cast<const AllowedHost*>(data);
  const char* uri = webkit_web_view_get_uri(webview);
  // A null URI stays nullopt and so ends in a denial; the view borrows WebKit's string for this
  // call only.
  std::optional<std::string_view> address;
  if (uri != nullptr) address = uri;
  if (grants_permission(address, allowed->host, permission_kind(request))) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  // TRUE marks the request as handled, which stops further handlers and WebKit's default from
  // deciding it.
  return TRUE;
}

}  // namespace

PermissionKind permission_kind(WebKitPermissionRequest* request) {
  const GType type = G_OBJECT_TYPE(request);
  if (g_type_is_a(type, webkit_geolocation_permission_request_get_type())) {
    return PermissionKind::Geolocation;
  }
  if (g_type_is_a(type, webkit_user_media_permission_request_get_type())) {
    return PermissionKind::UserMedia;
  }
  return PermissionKind::Other;
}

void install_permission_handler(WebKitWebView* webview, std::optional<std::string> allowed_host) {
  auto* holder = new AllowedHost{std::move(allowed_host)};
  g_signal_connect_data(webview, "permission-request", G_CALLBACK(on_permission_request), holder,
                        free_allowed_host, static_cast<GConnectFlags>(0));
}

void enable_webrtc_media(WebKitWebView* webview) {
  WebKitSettings* settings = webkit_web_view_get_settings(webview);
  if (settings == nullptr) return;
  webkit_settings_set_enable_webrtc(settings, TRUE);
  webkit_settings_set_enable_media_stream(settings, TRUE);
}

}  // namespace velmo::permissions
