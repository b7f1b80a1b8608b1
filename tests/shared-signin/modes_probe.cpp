// Stands in for the program's entry in the command-line mode tests: picks the mode from the
// arguments with the entry's own scan and ends with the mode's exit status.
#include <string>
#include <vector>

#include "main/app/signin_modes.h"
#include "main/app/start_args.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  switch (velmo::app::scan_start_mode(args)) {
    case velmo::app::StartMode::SigninState:
      return velmo::app::run_state_mode();
    case velmo::app::StartMode::Signout:
      return velmo::app::run_signout_mode();
    case velmo::app::StartMode::Window:
      break;
  }
  return 64;
}
