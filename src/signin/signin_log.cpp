#include "signin/signin_log.h"

#include <cstdio>
#include <string>

namespace velmo::shell {

void signin_log(std::string_view message) {
  std::string line = "[velmo-signin] ";
  line.append(message);
  line.push_back('\n');
  // One write, so that lines of several threads never interleave.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace velmo::shell
