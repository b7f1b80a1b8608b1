// The command bridge. Page commands arrive on the main thread through one of two channels:
//
// - the bridge scheme: `POST bridge://local/<encodeURIComponent(cmd)>` with the invoke key in
//   X-Invoke-Key, attributed to the request's Origin header (set by the engine, not the page);
// - the fallback: a script message handler with reply in a private script world, reached only by a
//   relay in that world of the top frame, attributed to the web view's current address.
//
// Either way: key check (constant time; a wrong key is dropped before the table), origin, access
// table, then dispatch to a built-in group ("plugin:GROUP|CMD") or the application's handler.
// Every scheme request is finished exactly once; until then a reference keeps it alive.
#include "bridge.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/main_thread.h"
#include "invoke_key.h"
#include "scheme_response.h"
#include "script_json.h"

namespace host {

namespace {

using vx::glib::Obj;

// ---- Replies on the bridge scheme ---------------------------------------------

void finish(WebKitURISchemeRequest* request, unsigned status, const std::string& origin,
            std::string body) {
  detail::HeaderList headers = {{"Cache-Control", "no-store"}};
  if (!origin.empty()) headers.emplace_back("Access-Control-Allow-Origin", origin);
  detail::finish_scheme_request(request, status, "application/json", std::move(body), headers);
}

void refuse(WebKitURISchemeRequest* request, const std::string& origin) {
  finish(request, 403, origin, "\"forbidden\"");
}

// The answer channel of one scheme request; the sink may run on any thread.
Answer scheme_answer(Obj<WebKitURISchemeRequest> request, std::string origin) {
  return Answer([request = std::move(request), origin = std::move(origin)](
                    bool ok, std::string body) mutable {
    (void)post_to_main([request, origin, ok, body = std::move(body)]() mutable {
      finish(request.get(), ok ? 200 : 400, origin, std::move(body));
    });
  });
}

std::optional<std::string> command_from_uri(const char* uri) {
  if (!uri || std::strncmp(uri, kBridgeBase.data(), kBridgeBase.size()) != 0) return std::nullopt;
  const char* encoded = uri + kBridgeBase.size();
  if (!*encoded || std::strchr(encoded, '/') || std::strchr(encoded, '?') ||
      std::strchr(encoded, '#')) {
    return std::nullopt;
  }
  vx::glib::CharPtr decoded(g_uri_unescape_string(encoded, nullptr));
  if (!decoded || !*decoded.get()) return std::nullopt;
  return std::string(decoded.get());
}

// The body is read in large reads into one growing buffer (the engine's body stream hands over
// as much as it holds at once, so a big body takes a few main-loop turns, not one per small
// block); JSON is parsed from that buffer in place, raw bytes are copied out once.
constexpr std::size_t kFirstRead = 64 * 1024;
// No page has a reason to send more in one call (installers travel in chunks); a larger body is
// refused rather than held in memory.
constexpr std::size_t kMaxBody = 256 * 1024 * 1024;

struct BodyRead {
  App::Impl* app;
  std::shared_ptr<WebView> webview;
  Obj<WebKitURISchemeRequest> request;
  std::string origin;
  std::string command;
  bool raw;
  AdmittingEntries entries;  // admitted before the body is read
  Obj<GInputStream> stream = {};
  // malloc'd, so that growing it need not copy (large blocks are remapped) or clear it.
  vx::glib::CPtr<std::uint8_t, [](std::uint8_t* p) { std::free(p); }> body = {};
  std::size_t capacity = 0;
  std::size_t size = 0;  // bytes read so far
};

void dispatch_body(BodyRead& read) {
  Answer answer = scheme_answer(read.request, read.origin);
  Payload payload;
  const std::uint8_t* bytes = read.body.get();
  if (read.raw) {
    payload.value = std::vector<std::uint8_t>(bytes, bytes + read.size);
    read.body.reset();
  } else {
    std::string_view text(reinterpret_cast<const char*>(bytes), read.size);
    nlohmann::json json = text.empty() ? nlohmann::json::object() : detail::parse_json(text);
    read.body.reset();  // the text is not needed past the parse
    if (json.is_discarded()) {
      answer.reject("invalid JSON payload for command " + read.command);
      return;
    }
    payload.value = std::move(json);
  }
  run_admitted(*read.app, read.webview, std::move(read.command), std::move(payload),
               std::move(read.entries), std::move(answer));
}

void on_body_read(GObject* source, GAsyncResult* result, gpointer data);

void read_body(std::unique_ptr<BodyRead> read) {
  if (read->size >= kMaxBody) {
    Answer answer = scheme_answer(read->request, read->origin);
    answer.reject("the payload of command " + read->command + " is too large");
    return;
  }
  if (read->size == read->capacity) {
    const std::size_t grown = std::max(kFirstRead, read->capacity * 2);
    auto* p = static_cast<std::uint8_t*>(std::realloc(read->body.get(), grown));
    if (!p) {
      Answer answer = scheme_answer(read->request, read->origin);
      answer.reject("cannot read the payload of command " + read->command);
      return;
    }
    (void)read->body.release();  // moved by realloc
    read->body.reset(p);
    read->capacity = grown;
  }
  GInputStream* stream = read->stream.get();
  void* into = read->body.get() + read->size;
  const std::size_t room = read->capacity - read->size;
  g_input_stream_read_async(stream, into, room, G_PRIORITY_DEFAULT, nullptr, on_body_read,
                            read.release());
}

void on_body_read(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<BodyRead> read(static_cast<BodyRead*>(data));
  GError* raw = nullptr;
  const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &raw);
  vx::glib::ErrorPtr error(raw);
  if (n < 0 || error) {
    Answer answer = scheme_answer(read->request, read->origin);
    answer.reject("cannot read the payload of command " + read->command);
    return;
  }
  if (n > 0) {
    read->size += static_cast<std::size_t>(n);
    read_body(std::move(read));
    return;
  }
  read->stream = {};  // done with it (it closes when its last reference goes)
  dispatch_body(*read);
}

void on_bridge_request(WebKitURISchemeRequest* raw_request, gpointer data) {
  auto& app = *static_cast<App::Impl*>(data);
  auto request = Obj<WebKitURISchemeRequest>::ref(raw_request);
  const char* method = webkit_uri_scheme_request_get_http_method(raw_request);
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(raw_request);
  const char* origin_header = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  std::string origin = origin_header ? origin_header : "";
  // Only a script's POST carries an Origin; <img>, links and navigations never reach a command.
  if (!method || std::strcmp(method, "POST") != 0 || origin.empty()) {
    refuse(raw_request, origin);
    return;
  }
  const char* key = soup_message_headers_get_one(headers, "X-Invoke-Key");
  if (!key || !detail::constant_time_equal(key, app.invoke_key)) {
    refuse(raw_request, origin);
    return;
  }
  auto webview = app.find_webview(webkit_uri_scheme_request_get_web_view(raw_request));
  auto command = command_from_uri(webkit_uri_scheme_request_get_uri(raw_request));
  if (!webview || !command) {
    refuse(raw_request, origin);
    return;
  }
  const char* type = soup_message_headers_get_content_type(headers, nullptr);
  bool raw = type && std::strcmp(type, "application/octet-stream") == 0;
  // The access check needs nothing from the body: a refused request is answered without reading it.
  auto entries = admit(app, webview, *command, attribute_origin(origin));
  if (!entries) {
    scheme_answer(request, origin).reject(entries.error());
    return;
  }

  auto read = std::make_unique<BodyRead>(
      BodyRead{&app, webview, request, origin, std::move(*command), raw, std::move(*entries)});
  GInputStream* body = webkit_uri_scheme_request_get_http_body(raw_request);
  if (!body) {
    dispatch_body(*read);
    return;
  }
  read->stream = Obj<GInputStream>::adopt(body);
  read_body(std::move(read));
}

void on_app_request(WebKitURISchemeRequest* request, gpointer data) {
  serve_app_request(*static_cast<App::Impl*>(data), request);
}

// ---- The fallback channel -------------------------------------------------------

struct RelayTarget {
  App::Impl* app;
  std::weak_ptr<WebView> webview;
};

void drop_relay_target(gpointer data, GClosure*) {
  delete static_cast<RelayTarget*>(data);
}

void send_relay_reply(const std::shared_ptr<WebKitScriptMessageReply>& reply,
                      const Obj<JSCContext>& context, const nlohmann::json& id, bool ok,
                      const std::string& body_json) {
  nlohmann::json body = detail::parse_json(body_json);
  nlohmann::json message = {{"id", id}, {"ok", ok}, {"body", body}};
  auto value = Obj<JSCValue>::adopt(
      jsc_value_new_string(context.get(), detail::to_script_json(message).c_str()));
  webkit_script_message_reply_return_value(reply.get(), value.get());
}

gboolean on_relay_message(WebKitUserContentManager*, JSCValue* value,
                          WebKitScriptMessageReply* raw_reply, gpointer data) {
  auto& target = *static_cast<RelayTarget*>(data);
  std::shared_ptr<WebKitScriptMessageReply> reply(
      webkit_script_message_reply_ref(raw_reply),
      vx::glib::FreeFn<webkit_script_message_reply_unref>{});
  auto context = Obj<JSCContext>::ref(jsc_value_get_context(value));
  nlohmann::json message;
  if (jsc_value_is_string(value)) {
    vx::glib::CharPtr text(jsc_value_to_string(value));
    message = detail::parse_json(text ? text.get() : "");
  }
  nlohmann::json id = message.is_object() && message.contains("id") && message["id"].is_number()
                          ? message["id"]
                          : nlohmann::json();
  auto webview = target.webview.lock();
  const auto* key = message.is_object() && message.contains("key")
                        ? message["key"].get_ptr<const std::string*>()
                        : nullptr;
  const auto* cmd = message.is_object() && message.contains("cmd")
                        ? message["cmd"].get_ptr<const std::string*>()
                        : nullptr;
  if (!webview || !webview->impl().view || !key ||
      !detail::constant_time_equal(*key, target.app->invoke_key) || !cmd || cmd->empty()) {
    send_relay_reply(reply, context, id, false, "\"forbidden\"");
    return TRUE;
  }
  Answer answer([reply, context, id](bool ok, std::string body) {
    (void)post_to_main([reply, context, id, ok, body = std::move(body)] {
      send_relay_reply(reply, context, id, ok, body);
    });
  });
  Payload payload;
  const nlohmann::json& data_value =
      message.contains("payload") ? message["payload"] : nlohmann::json();
  auto raw_flag = message.find("raw");
  if (raw_flag != message.end() && raw_flag->is_boolean() && raw_flag->get<bool>()) {
    const auto* text = data_value.get_ptr<const std::string*>();
    gsize size = 0;
    vx::glib::CPtr<guchar, g_free> bytes(text ? g_base64_decode(text->c_str(), &size) : nullptr);
    payload.value = std::vector<std::uint8_t>(bytes.get(), bytes.get() + (bytes ? size : 0));
  } else {
    payload.value = data_value.is_null() ? nlohmann::json::object() : data_value;
  }
  // The shown document's address: a load that has started but not committed is not yet the page.
  dispatch(*target.app, webview, *cmd, std::move(payload),
           attribute_origin(shown_address(webview->impl())), std::move(answer));
  return TRUE;
}

// ---- Web-view wiring --------------------------------------------------------------

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string prefix = std::string(kBridgeScheme) + ":";
  if (uri && g_ascii_strncasecmp(uri, prefix.c_str(), prefix.size()) == 0) {
    webkit_policy_decision_ignore(decision);  // the bridge is no place to navigate to
    return TRUE;
  }
  return FALSE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // A new document has none of the old one's event listeners.
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<WebView::Impl*>(data)->page_listeners.clear();
}

void add_script(WebKitUserContentManager* ucm, const std::string& source, const char* world) {
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  vx::glib::CPtr<WebKitUserScript, webkit_user_script_unref> owned(script);
  webkit_user_content_manager_add_script(ucm, owned.get());
}

}  // namespace

// ---- Public to the host ---------------------------------------------------------

vx::Status install_schemes(App::Impl& app) {
  assert_main_thread("install_schemes");
  app.web_context = webkit_web_context_get_default();
  if (!app.web_context) return vx::err("cannot get the web engine's context");
  webkit_web_context_register_uri_scheme(app.web_context, std::string(kAppScheme).c_str(),
                                         on_app_request, &app, nullptr);
  webkit_web_context_register_uri_scheme(app.web_context, std::string(kBridgeScheme).c_str(),
                                         on_bridge_request, &app, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(app.web_context);
  for (std::string_view scheme : {kAppScheme, kBridgeScheme}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(scheme).c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security,
                                                                std::string(scheme).c_str());
  }
  return {};
}

std::string page_library_for(const App::Impl& app, const std::string& label) {
  if (!app.context.config.global_page_api) return {};
  nlohmann::json config = {{"key", app.invoke_key},
                           {"ipc", std::string(kBridgeBase)},
                           {"relayRequest", app.relay_request_event},
                           {"relayResponse", app.relay_response_event},
                           {"label", label}};
  std::string config_text = detail::to_script_json(config);
  std::string out;
  for (std::string_view script : app.context.page_api_scripts) {
    out += "(";
    out += script;
    out += ")(" + config_text + ");\n";
  }
  return out;
}

std::string relay_script_for(const App::Impl& app) {
  nlohmann::json config = {{"handler", app.relay_handler},
                           {"request", app.relay_request_event},
                           {"response", app.relay_response_event}};
  return "(function (cfg) {\n"
         "  var handler = window.webkit.messageHandlers[cfg.handler];\n"
         "  document.addEventListener(cfg.request, function (e) {\n"
         "    if (typeof e.detail !== 'string') return;\n"
         "    handler.postMessage(e.detail).then(function (reply) {\n"
         "      document.dispatchEvent(new CustomEvent(cfg.response, { detail: reply }));\n"
         "    }, function () {});\n"
         "  });\n"
         "})(" +
         detail::to_script_json(config) + ");\n";
}

WebKitWebView* create_bridged_webview(App::Impl& app, const std::shared_ptr<WebView>& webview,
                                      const std::vector<std::string>& page_scripts) {
  assert_main_thread("create_bridged_webview");
  auto ucm = Obj<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  std::string library = page_library_for(app, webview->label());
  if (!library.empty()) add_script(ucm.get(), library, nullptr);
  for (const auto& script : page_scripts) add_script(ucm.get(), script, nullptr);
  add_script(ucm.get(), relay_script_for(app), app.relay_world.c_str());
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          ucm.get(), app.relay_handler.c_str(), app.relay_world.c_str())) {
    return nullptr;
  }
  std::string signal = "script-message-with-reply-received::" + app.relay_handler;
  g_signal_connect_data(ucm.get(), signal.c_str(), G_CALLBACK(on_relay_message),
                        new RelayTarget{&app, webview}, drop_relay_target, GConnectFlags{});

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context,
                                            "user-content-manager", ucm.get(), nullptr));
  if (app.console_to_stdout) {
    webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(view),
                                                                TRUE);
  }
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &webview->impl());
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &webview->impl());
  return view;
}

std::optional<RequestOrigin> attribute_origin(std::string_view url_text) {
  auto parsed = velmo::url::parse(url_text);
  if (!parsed) return std::nullopt;
  if (parsed->scheme == kAppScheme && parsed->host && *parsed->host == "localhost") {
    return RequestOrigin::local();
  }
  return RequestOrigin::remote(std::move(*parsed));
}

vx::Result<AdmittingEntries> admit(App::Impl& app, const std::shared_ptr<WebView>& webview,
                                   const std::string& command,
                                   const std::optional<RequestOrigin>& origin) {
  assert_main_thread("admit");
  // The caller's labels come from the web view that sent the request, never from the request.
  const std::string& label = webview->label();
  if (!origin) return vx::err(not_allowed_message(command));
  return app.access->check(command, label, label, *origin);
}

void dispatch(App::Impl& app, const std::shared_ptr<WebView>& webview, std::string command,
              Payload payload, const std::optional<RequestOrigin>& origin, Answer answer) {
  auto entries = admit(app, webview, command, origin);
  if (!entries) {
    answer.reject(entries.error());
    return;
  }
  run_admitted(app, webview, std::move(command), std::move(payload), std::move(*entries),
               std::move(answer));
}

void run_admitted(App::Impl& app, const std::shared_ptr<WebView>& webview, std::string command,
                  Payload payload, AdmittingEntries entries, Answer answer) {
  assert_main_thread("run_admitted");
  const std::string& label = webview->label();
  Request request{command, std::move(payload), Caller{label, label, webview}, answer,
                  std::move(entries)};
  bool taken = false;
  try {
    if (command.rfind("plugin:", 0) == 0) {
      std::string_view rest = std::string_view(command).substr(7);
      std::string_view group = rest.substr(0, rest.find('|'));
      for (auto& g : app.groups) {
        if (g.name == group) {
          App handle(app.self.lock());
          taken = g.handle(std::move(request), handle);
          break;
        }
      }
    } else if (app.handler) {
      App handle(app.self.lock());
      taken = app.handler(std::move(request), handle);
    }
  } catch (...) {
    answer.reject("command " + command + " failed");
    return;
  }
  if (!taken) answer.reject("command " + command + " not found");
}

}  // namespace host
