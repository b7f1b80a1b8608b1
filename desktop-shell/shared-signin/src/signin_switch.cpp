#include "shared-signin/signin_switch.h"

#include <cstdlib>
#include <string_view>

#include "unicode/unicode.h"

namespace velmo::signin {

bool shared_signin_enabled() {
  const char* raw = std::getenv("VELMO_SHARED_SIGNIN");
  if (!raw) return true;
  std::string_view value(raw);
  if (!unicode::is_valid_utf8(value)) return true;
  return unicode::trim_white_space(value) != "0";
}

}  // namespace velmo::signin
