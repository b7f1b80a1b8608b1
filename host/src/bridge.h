// The command bridge (not a public header): the bridge and app-local schemes, the web views it
// serves, origin attribution and dispatch of one page command.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_impl.h"
#include "host/access.h"
#include "host/request.h"

namespace host {

inline constexpr std::string_view kAppScheme = "app";
inline constexpr std::string_view kAppOrigin = "app://localhost";
inline constexpr std::string_view kBridgeScheme = "bridge";
inline constexpr std::string_view kBridgeBase = "bridge://local/";

// Registers the app-local and bridge schemes with the engine (main thread, once per process).
vx::Status install_schemes(App::Impl& app);

// A web view wired to the bridge: page library, the window's page scripts, the fallback relay and
// its message handler, navigation filter. Returns a floating reference.
WebKitWebView* create_bridged_webview(App::Impl& app, const std::shared_ptr<WebView>& webview,
                                      const std::vector<std::string>& page_scripts);

// Where a request comes from: local for pages the host serves itself (app://localhost), remote
// with the parsed URL otherwise; nullopt when `url_text` is no URL (an opaque "null" origin).
std::optional<RequestOrigin> attribute_origin(std::string_view url_text);

// The access check of one keyed request (main thread): the admitting entries, or the refusal text.
vx::Result<AdmittingEntries> admit(App::Impl& app, const std::shared_ptr<WebView>& webview,
                                   const std::string& command,
                                   const std::optional<RequestOrigin>& origin);

// Hands an admitted request to its group or to the application's handler (main thread). Answers
// exactly once: through the taker, or with the not-found text.
void run_admitted(App::Impl& app, const std::shared_ptr<WebView>& webview, std::string command,
                  Payload payload, AdmittingEntries entries, Answer answer);

// admit() then run_admitted(); a refusal is the answer.
void dispatch(App::Impl& app, const std::shared_ptr<WebView>& webview, std::string command,
              Payload payload, const std::optional<RequestOrigin>& origin, Answer answer);

// Serves one app-local request (app_scheme.cpp).
void serve_app_request(App::Impl& app, WebKitURISchemeRequest* request);

}  // namespace host
