/*
 * Refuses at the first missing piece, so an absent address never matches an absent allowed host;
 * the request's kind matters only once the hosts are equal.
 */
#include "main/permissions/decision.h"

#include "url/url.h"

namespace velmo::permissions {

bool grants_permission(std::optional<std::string_view> current_address,
                       const std::optional<std::string>& allowed_host, PermissionKind kind) {
  if (!current_address || !allowed_host) return false;
  auto parsed = url::parse(*current_address);
  if (!parsed || !parsed->host || *parsed->host != *allowed_host) return false;
  return kind == PermissionKind::Geolocation || kind == PermissionKind::UserMedia;
}

}  // namespace velmo::permissions
