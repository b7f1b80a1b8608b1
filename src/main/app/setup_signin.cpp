#include "main/app/setup_signin.h"

#include "main/app/handoff.h"
#include "signin/signout_watcher.h"

namespace velmo::app {

std::string signin_start_address(const std::string& panel_url) {
  auto handoff = start_handoff(panel_url);
  return handoff ? std::move(*handoff) : panel_url;
}

void follow_signouts_elsewhere(const std::shared_ptr<host::Window>& main_window,
                               const std::string& panel_url) {
  shell::follow_signouts(main_window, panel_url);
}

}  // namespace velmo::app
