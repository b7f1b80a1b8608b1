// The web-view application host: its builder and the app handle.
//
//   host::Builder builder;                      // draws the per-launch invoke key
//   builder.invoke_handler(handler)             // the application's one command handler
//          .setup([](host::App& app) -> vx::Status { ... create windows ... });
//   auto app = builder.build(std::move(context));  // GTK, web engine, schemes, built-in groups
//   if (!app) { report app.error(); abort(); }
//   app->run();                                 // never returns
//
// Threads: build() and run() on the process's main thread, which becomes the GTK thread; the app
// handle may be copied and used from any thread afterwards. Commands are dispatched on the main
// thread; the application's handler answers sync commands there and may move async ones to the
// runtime (host/runtime.h).
//
// Each of the context's page-side API scripts (Context::page_api_scripts, the host's own library
// global_api_script() among them) is a function expression; the host injects it into the top frame
// of every web view at document start as `(SCRIPT)(CONFIG);`, CONFIG being the bridge's per-view
// configuration (invoke key and channel names), before the window's own page scripts.
//
// Test aid: with HOST_TEST_CONSOLE_TO_STDOUT=1 in the environment when the host is built, web
// views write the pages' console messages to standard output. Off unless set.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "host/context.h"
#include "host/events.h"
#include "host/groups.h"
#include "host/request.h"
#include "host/state.h"
#include "host/webview.h"
#include "host/window.h"

namespace host {

class App;
using SetupStep = std::function<vx::Status(App& app)>;

class App {
 public:
  struct Impl;
  explicit App(std::shared_ptr<Impl> impl);

  // Runs the event loop: calls the setup step once when the loop is ready, then serves until the
  // last window is closed or exit() is asked for, and ends the process with the loop's status.
  // A failing setup step ends the process through the host's setup-failure report.
  [[noreturn]] void run();

  const Context& context() const;

  // Windows (any thread). create_window fails for a label in use or a window the host cannot build.
  vx::Result<std::shared_ptr<Window>> create_window(WindowAttributes attributes);
  std::shared_ptr<Window> window(std::string_view label) const;  // nullptr when none
  std::vector<std::shared_ptr<Window>> windows() const;          // in creation order

  // Managed state: one value per type (see host/state.h).
  template <class T, class... Args>
  bool manage(Args&&... args) {
    return state_store().manage<T>(std::forward<Args>(args)...);
  }
  template <class T>
  T* state() const {
    return state_store().get<T>();
  }

  // App events (any thread). emit() goes to every web view that listens for `event`, then to the
  // host's own listeners of it; emit_to() only to the web view labelled `target` and then to the
  // host's listeners. Web views receive the event in the order emitted. Fails for an invalid name
  // or when the event loop has ended (then nobody hears the event). Pages receive the payload's
  // object members in the order they were inserted.
  vx::Status emit(std::string_view event, const nlohmann::ordered_json& payload);
  vx::Status emit_to(std::string_view target, std::string_view event,
                     const nlohmann::ordered_json& payload);
  // The host's own listeners; called on the thread that emits.
  ListenerId listen(std::string event, EventHandler handler);
  void unlisten(ListenerId id);

  // Asks the event loop to end with `code`; run() then ends the process with it. When the loop has
  // already ended, runs cleanup_before_exit() and ends the process at once with `code`.
  void exit(int code);
  // The host's pre-exit clean-up (flushes output); idempotent.
  void cleanup_before_exit();

  Impl& impl() const { return *impl_; }

 private:
  StateStore& state_store() const;
  std::shared_ptr<Impl> impl_;
};

class Builder {
 public:
  Builder();  // draws the invoke key: 32 bytes from getrandom, as hex
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;
  Builder(Builder&&) noexcept;
  Builder& operator=(Builder&&) noexcept;
  ~Builder();

  Builder& invoke_handler(CommandHandler handler);
  Builder& setup(SetupStep step);

  // Initialises GTK (with the context's identifier as application id only when
  // context.config.gtk_app_id_from_identifier; a GTK that cannot start is reported and the process
  // aborts), registers the app-local and bridge schemes and the built-in groups, and prepares the
  // app's state. Other failures come back as values with a display text.
  vx::Result<App> build(Context context);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace host
