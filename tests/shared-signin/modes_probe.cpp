// Stands in for the program's entry in the command-line mode tests: picks the mode from the
// arguments the way the entry does and ends with the mode's exit status.
#include "main/signin_modes.h"

int main(int argc, char** argv) {
  switch (velmo::find_signin_mode(argc, argv)) {
    case velmo::SigninMode::State:
      return velmo::run_state_mode();
    case velmo::SigninMode::SignOut:
      return velmo::run_signout_mode();
    case velmo::SigninMode::None:
      break;
  }
  return 64;
}
