#include "main/commands/own_page.h"

#include "main/app/constants.h"
#include "main/commands/panel_host.h"

namespace velmo::commands {

bool is_own_page(std::string_view window_label, std::optional<std::string_view> current_address) {
  auto builtin = url::parse(app::BUILTIN_PANEL_URL);
  if (!builtin || !current_address) return false;
  auto here = url::parse(*current_address);
  if (!here || !is_https_on_host(*here, *builtin)) return false;
  return window_label == app::MAIN_WINDOW_LABEL;
}

}  // namespace velmo::commands
