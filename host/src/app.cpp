// Builder and App: building the host (GTK, engine, schemes, groups), running the loop, exit,
// window table, app events and the host's own listeners.
#include "host/app.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app_impl.h"
#include "bridge.h"
#include "host/main_thread.h"
#include "invoke_key.h"
#include "main_thread_detail.h"
#include "script_json.h"

namespace host {

// ---- Builder ----------------------------------------------------------------

struct Builder::Impl {
  std::string invoke_key;
  CommandHandler handler;
  SetupStep setup;
};

Builder::Builder() : impl_(std::make_unique<Impl>()) {
  impl_->invoke_key = detail::random_hex(32);
}
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;
Builder::~Builder() = default;

Builder& Builder::invoke_handler(CommandHandler handler) {
  impl_->handler = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupStep step) {
  impl_->setup = std::move(step);
  return *this;
}

vx::Result<App> Builder::build(Context context) {
  detail::set_main_thread();
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "host: failed to initialise GTK (is a display available?)\n");
    std::abort();
  }

  auto app = std::make_shared<App::Impl>();
  app->self = app;
  app->context = std::move(context);
  app->invoke_key = std::move(impl_->invoke_key);
  app->handler = std::move(impl_->handler);
  app->setup = std::move(impl_->setup);
  app->access = std::make_unique<AccessControl>(app->context.access);

  const char* app_id = nullptr;
  if (app->context.config.gtk_app_id_from_identifier) {
    app_id = app->context.config.identifier.c_str();
    if (!g_application_id_is_valid(app_id)) {
      return vx::err("invalid application identifier `" + app->context.config.identifier + "`");
    }
  }
  app->gtk_app = vx::glib::Obj<GtkApplication>::adopt(
      gtk_application_new(app_id, G_APPLICATION_DEFAULT_FLAGS));
  if (!app->gtk_app) return vx::err("cannot create the GTK application");

  const Icon& icon = app->context.default_window_icon;
  if (icon.width > 0 && icon.height > 0 &&
      icon.rgba.size() == std::size_t{icon.width} * icon.height * 4) {
    // The pixels stay in the context's read-only data; the pixbuf only refers to them.
    vx::glib::BytesPtr bytes(g_bytes_new_static(icon.rgba.data(), icon.rgba.size()));
    app->default_icon = vx::glib::Obj<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(
        bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
        static_cast<int>(icon.height), static_cast<int>(icon.width * 4)));
  }

  app->relay_world = "host-relay-" + detail::random_hex(8);
  app->relay_handler = "hostRelay" + detail::random_hex(8);
  app->relay_request_event = "host-relay-request-" + detail::random_hex(8);
  app->relay_response_event = "host-relay-response-" + detail::random_hex(8);
  const char* console = std::getenv("HOST_TEST_CONSOLE_TO_STDOUT");
  app->console_to_stdout = console && std::string_view(console) == "1";

  if (auto st = install_schemes(*app); !st) return vx::err(std::move(st).error());

  for (auto make : {path_group, event_group, window_group, webview_group, app_group,
                    resources_group, image_group, menu_group, channel_group}) {
    CommandGroup group = make();
    if (group.name.empty() || !group.handle) {
      return vx::err("a built-in command group failed to initialise");
    }
    app->groups.push_back(std::move(group));
  }
  return App(std::move(app));
}

// ---- App --------------------------------------------------------------------

App::App(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

const Context& App::context() const {
  return impl_->context;
}
StateStore& App::state_store() const {
  return impl_->state;
}

namespace {

void on_activate(GApplication* gapp, gpointer data) {
  auto& impl = *static_cast<App::Impl*>(data);
  if (impl.setup_done) return;
  impl.setup_done = true;
  // Held while the setup step runs, so that the loop does not end before its first window.
  g_application_hold(gapp);
  App app(impl.self.lock());
  vx::Status st;
  if (impl.setup) {
    try {
      st = impl.setup(app);
    } catch (...) {
      st = vx::err("the setup step threw an exception");
    }
  }
  if (!st) {
    std::fprintf(stderr, "host: the setup step failed: %s\n", st.error().c_str());
    app.cleanup_before_exit();
    std::abort();
  }
  g_application_release(gapp);
}

// Even without an id, a GApplication registers on the session bus, and GtkApplication's start-up
// then asks the bus, synchronously, for a session manager and for the desktop portal's Inhibit
// interface; where the portal is not running yet, the bus starts it first, which held the first
// window back by 350-450 ms. An application without an id has nothing to offer there (no
// uniqueness, no actions anybody could address), so it is registered without a connection of its
// own: GLib then carries on as a plain non-unique application. The already-cancelled cancellable
// only stops GApplication from opening the connection; everyone else still reaches the session bus.
// Should registering fail anyway, g_application_run registers the usual way.
void register_without_session_bus(GApplication* gapp) {
  vx::glib::Obj<GCancellable> cancelled = vx::glib::Obj<GCancellable>::adopt(g_cancellable_new());
  g_cancellable_cancel(cancelled.get());
  GError* raw = nullptr;
  (void)g_application_register(gapp, cancelled.get(), &raw);
  vx::glib::ErrorPtr error(raw);
}

}  // namespace

void App::run() {
  assert_main_thread("App::run");
  g_signal_connect(impl_->gtk_app.get(), "activate", G_CALLBACK(on_activate), impl_.get());
  auto* gapp = G_APPLICATION(impl_->gtk_app.get());
  if (!g_application_get_application_id(gapp)) register_without_session_bus(gapp);
  int status = g_application_run(gapp, 0, nullptr);
  detail::set_loop_ended();
  if (impl_->exit_requested.load()) status = impl_->exit_code.load();
  cleanup_before_exit();
  // Workers may still be running; static destructors must not run under them.
  _exit(status);
}

void App::cleanup_before_exit() {
  std::fflush(stdout);
  std::fflush(stderr);
}

void App::exit(int code) {
  impl_->exit_code.store(code);
  impl_->exit_requested.store(true);
  auto* gapp = G_APPLICATION(impl_->gtk_app.get());
  auto st = post_to_main([gapp] { g_application_quit(gapp); });
  if (!st) {
    cleanup_before_exit();
    _exit(code);
  }
}

// ---- Windows ----------------------------------------------------------------

std::shared_ptr<Window> App::Impl::find_window(std::string_view label) const {
  std::lock_guard lock(windows_mutex);
  for (const auto& w : windows) {
    if (w->label() == label) return w;
  }
  return nullptr;
}

std::shared_ptr<WebView> App::Impl::find_webview(WebKitWebView* view) const {
  std::lock_guard lock(windows_mutex);
  for (const auto& w : windows) {
    auto& wv = w->impl().webview;
    if (wv && wv->impl().view == view) return wv;
  }
  return nullptr;
}

std::shared_ptr<Window> App::window(std::string_view label) const {
  return impl_->find_window(label);
}

std::vector<std::shared_ptr<Window>> App::windows() const {
  std::lock_guard lock(impl_->windows_mutex);
  return impl_->windows;
}

vx::Result<std::shared_ptr<Window>> App::create_window(WindowAttributes attributes) {
  return run_on_main([&] { return create_window_on_main(*impl_, std::move(attributes)); });
}

// ---- Events -----------------------------------------------------------------

namespace {

void notify_host_listeners(App::Impl& impl, std::string_view event, const nlohmann::json& payload) {
  std::vector<EventHandler> todo;
  {
    std::lock_guard lock(impl.listeners_mutex);
    for (const auto& [id, l] : impl.listeners) {
      if (l.event == event) todo.push_back(l.handler);
    }
  }
  for (auto& h : todo) {
    try {
      h(payload);
    } catch (...) {
      std::fprintf(stderr, "host: an event listener threw an exception\n");
    }
  }
}

}  // namespace

vx::Status App::emit(std::string_view event, const nlohmann::ordered_json& payload) {
  if (!is_valid_event_name(event))
    return vx::err("invalid event name `" + std::string(event) + "`");
  auto st = post_to_main(
      [impl = impl_, event = std::string(event), payload = detail::to_script_json(payload)] {
        for (const auto& w : App(impl).windows()) {
          if (auto& wv = w->impl().webview) deliver_event(wv->impl(), event, payload);
        }
      });
  if (!st) return st;
  notify_host_listeners(*impl_, event, nlohmann::json(payload));
  return {};
}

vx::Status App::emit_to(std::string_view target, std::string_view event,
                        const nlohmann::ordered_json& payload) {
  if (!is_valid_event_name(event))
    return vx::err("invalid event name `" + std::string(event) + "`");
  auto st = post_to_main([impl = impl_, target = std::string(target), event = std::string(event),
                          payload = detail::to_script_json(payload)] {
    if (auto w = impl->find_window(target); w && w->impl().webview) {
      deliver_event(w->impl().webview->impl(), event, payload);
    }
  });
  if (!st) return st;
  notify_host_listeners(*impl_, event, nlohmann::json(payload));
  return {};
}

ListenerId App::listen(std::string event, EventHandler handler) {
  std::lock_guard lock(impl_->listeners_mutex);
  ListenerId id = impl_->next_listener++;
  impl_->listeners.emplace(id, HostListener{std::move(event), std::move(handler)});
  return id;
}

void App::unlisten(ListenerId id) {
  std::lock_guard lock(impl_->listeners_mutex);
  impl_->listeners.erase(id);
}

}  // namespace host
