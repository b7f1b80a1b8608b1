// The decision of the main web view's permission policy, apart from WebKit.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmo::permissions {

enum class PermissionKind { Geolocation, UserMedia, Other };

// Decides from the web view's current address at the moment of the request (nullopt when it has
// none): grants only Geolocation and UserMedia, and only when the address parses, has a host and
// that host equals `allowed_host` byte for byte. Scheme, port and path are not compared.
bool grants_permission(std::optional<std::string_view> current_address,
                       const std::optional<std::string>& allowed_host, PermissionKind kind);

}  // namespace velmo::permissions
