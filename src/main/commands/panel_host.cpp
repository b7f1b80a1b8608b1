#include "main/commands/panel_host.h"

#include <string>

namespace velmo::commands {

bool is_https_on_host(const url::Url& address, const url::Url& panel) {
  return address.scheme == "https" && address.host && address.host == panel.host;
}

vx::Result<url::Url> admit_on_panel_host(std::string_view address, std::string_view panel_url,
                                         const AddressRefusals& refusals) {
  auto panel = url::parse(panel_url);
  if (!panel) return vx::err(std::string(refusals.no_panel));
  auto parsed = url::parse(address);
  if (!parsed) return vx::err(std::string(refusals.bad_address));
  if (!is_https_on_host(*parsed, *panel)) return vx::err(std::string(refusals.foreign_host));
  return std::move(parsed).value();
}

}  // namespace velmo::commands
