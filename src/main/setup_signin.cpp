/*
 * Passes the panel address through unchanged and does nothing for sign-outs made elsewhere.
 */
#include "main/setup_signin.h"

namespace velmo::shell {

std::string signin_start_address(const std::string& panel_url) {
  return panel_url;
}

void follow_signouts_elsewhere(const std::shared_ptr<host::Window>&, const std::string&) {}

}  // namespace velmo::shell
