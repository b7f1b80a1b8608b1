#include "main/app/signin_modes.h"

#include <signal.h>

#include <cstdio>
#include <string>

#include "shared-signin/context.h"
#include "shared-signin/net/sign_out.h"
#include "shared-signin/store.h"

namespace velmo::app {
namespace {

// One whole line. A closed stream changes nothing about the exit status: writing into a pipe
// nobody reads would otherwise end the process with SIGPIPE.
void print_line(std::FILE* stream, const std::string& line) {
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previous);
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
  sigaction(SIGPIPE, &previous, nullptr);
}

}  // namespace

int run_state_mode() {
  signin::SharedSignin context = signin::make_shared_signin();
  auto record = signin::load_shared_record(context.ids);
  const bool signed_in = record && record->has_value();
  print_line(stdout,
             std::string("shared sign-in: ") + (signed_in ? "signed in" : "signed out") + "\n");
  return 0;
}

int run_signout_mode() {
  signin::SharedSignin context = signin::make_shared_signin();
  auto outcome = signin::sign_out_shared(context);
  if (!outcome) {
    print_line(stderr,
               "shared sign-in: sign-out failed (" + std::string(outcome.error().word()) + ")\n");
    return 2;
  }
  print_line(stdout, std::string("shared sign-in: signed out (") +
                         (*outcome ? "record removed" : "no record") + ")\n");
  return 0;
}

}  // namespace velmo::app
