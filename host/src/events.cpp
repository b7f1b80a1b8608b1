// App events: name rule and the event group (listen, unlisten, emit, emit_to) through which pages
// take part. A page's listeners are kept per web view, by the page's handler id, and end with the
// document (see the bridge's load handling). A listen's `target` is accepted and not used: every
// listener of a web view hears the events delivered to that web view (emit: all; emit_to: one).
#include "host/events.h"

#include "app_impl.h"
#include "host/args.h"
#include "host/main_thread.h"
#include "names.h"

namespace host {

bool is_valid_event_name(std::string_view name) {
  return detail::is_plain_name(name);
}

namespace {

const nlohmann::json* field(const Request& r, const char* key) {
  const auto* json = r.payload.json();
  if (!json || !json->is_object()) return nullptr;
  auto it = json->find(key);
  return it == json->end() ? nullptr : &*it;
}

vx::Result<std::string> event_name(const Request& r) {
  const auto* v = field(r, "event");
  if (!v || !v->is_string())
    return vx::err(args::error_text(r.command, "event", "expected a string"));
  std::string name = v->get<std::string>();
  if (!is_valid_event_name(name)) {
    return vx::err(args::error_text(
        r.command, "event", "event names use ASCII letters, digits, '-', '/', ':' and '_'"));
  }
  return name;
}

vx::Result<std::uint64_t> handler_id(const Request& r, const char* key) {
  const auto* v = field(r, key);
  if (!v || !v->is_number_unsigned()) {
    return vx::err(args::error_text(r.command, key, "expected a non-negative integer"));
  }
  return v->get<std::uint64_t>();
}

nlohmann::json payload_of(const Request& r) {
  const auto* v = field(r, "payload");
  return v ? *v : nlohmann::json();
}

bool handle_event(Request&& r, App& app) {
  assert_main_thread("event group");
  std::string_view cmd = group_command(r.command);
  auto& page = r.caller.webview->impl();
  if (cmd == "listen") {
    auto name = event_name(r);
    if (!name) return r.answer.reject(name.error()), true;
    auto id = handler_id(r, "handler");
    if (!id) return r.answer.reject(id.error()), true;
    page.page_listeners[*id] = *name;
    r.answer.resolve(*id);
    return true;
  }
  if (cmd == "unlisten") {
    auto name = event_name(r);
    if (!name) return r.answer.reject(name.error()), true;
    auto id = handler_id(r, "eventId");
    if (!id) return r.answer.reject(id.error()), true;
    auto it = page.page_listeners.find(*id);
    if (it != page.page_listeners.end() && it->second == *name) page.page_listeners.erase(it);
    r.answer.resolve(nullptr);
    return true;
  }
  if (cmd == "emit") {
    auto name = event_name(r);
    if (!name) return r.answer.reject(name.error()), true;
    auto st = app.emit(*name, payload_of(r));
    if (st)
      r.answer.resolve(nullptr);
    else
      r.answer.reject(st.error());
    return true;
  }
  if (cmd == "emit_to") {
    const auto* target = field(r, "target");
    if (!target || !target->is_string()) {
      r.answer.reject(args::error_text(r.command, "target", "expected a window label"));
      return true;
    }
    auto name = event_name(r);
    if (!name) return r.answer.reject(name.error()), true;
    auto st = app.emit_to(target->get<std::string>(), *name, payload_of(r));
    if (st)
      r.answer.resolve(nullptr);
    else
      r.answer.reject(st.error());
    return true;
  }
  return false;
}

}  // namespace

CommandGroup event_group() {
  return CommandGroup{"event", handle_event};
}

}  // namespace host
