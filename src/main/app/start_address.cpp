#include "main/app/start_address.h"

namespace velmo::app {

bool begins_with_http(std::string_view text) {
  return text.starts_with("http");
}

vx::Result<StartTarget> start_target(std::string_view start_address) {
  if (!begins_with_http(start_address))
    return StartTarget{AppLocalPage{std::string(PLACEHOLDER_PAGE)}};
  auto parsed = url::parse(start_address);
  if (!parsed) return vx::err("invalid start address: " + parsed.error());
  return StartTarget{std::move(parsed).value()};
}

}  // namespace velmo::app
