#include "main/app/shell_main.h"

#include <pthread.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "config/app_context.h"
#include "host/app.h"
#include "main/commands/table.h"
#include "main/app/constants.h"
#include "main/app/setup.h"
#include "main/app/signin_modes.h"
#include "main/app/start_args.h"
#include "main/app/startup_trace.h"
#include "main/app/window_title.h"

namespace velmo::app {
namespace {

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

bool invoke_handler_thunk(host::Request&& request, host::App& app) {
  return commands::invoke_handler(std::move(request), app);
}

// The body of the context-building thread.
void* build_context(void* out) {
  static_cast<std::optional<host::Context>*>(out)->emplace(config::build_app_context());
  return nullptr;
}

// Builds the application context on a thread with a CONTEXT_STACK_SIZE stack and waits for it.
host::Context build_context_on_own_thread() {
  std::optional<host::Context> context;
  pthread_attr_t attr;
  int rc = pthread_attr_init(&attr);
  if (rc == 0) rc = pthread_attr_setstacksize(&attr, CONTEXT_STACK_SIZE);
  pthread_t thread;
  if (rc == 0) rc = pthread_create(&thread, &attr, build_context, &context);
  pthread_attr_destroy(&attr);
  if (rc != 0) fail(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  rc = pthread_join(thread, nullptr);
  if (rc != 0 || !context) fail("the application context was not built");
  return std::move(*context);
}

}  // namespace

void set_env_to_one(const char* name) {
  if (::setenv(name, "1", 1) != 0) {
    fail(std::string("failed to set environment variable ") + name +
         " to \"1\": " + std::strerror(errno));
  }
}

void shell_main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);

  switch (scan_start_mode(args)) {
    case StartMode::SigninState:
      std::exit(velmo::app::run_state_mode());
    case StartMode::Signout:
      std::exit(velmo::app::run_signout_mode());
    case StartMode::Window:
      break;
  }
  run_windowed(args, setup_app);
}

void run_windowed(const std::vector<std::string>& args, ShellSetup setup) {
  startup_mark("entry");
  // Before WebKit exists and while this is the process's only thread.
  for (const char* name : {"WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_DISABLE_COMPOSITING_MODE"}) {
    if (std::getenv(name) == nullptr) set_env_to_one(name);
  }

  ShellStart start{window_title(), choose_panel_url(args)};

  host::Builder builder;
  builder.invoke_handler(invoke_handler_thunk);
  builder.setup([start = std::move(start), setup = std::move(setup)](host::App& app) mutable {
    return setup(std::move(start), app);
  });

  host::Context context = build_context_on_own_thread();
  startup_mark("context built");
  auto app = builder.build(std::move(context));
  if (!app) fail("error while running velmo desktop shell: " + app.error());
  startup_mark("host built");
  app->run();
}

}  // namespace velmo::app
