// The host's bridge: trivial command round trip and payload throughput from an https page.
#include <webkit2/webkit2.h>

#include <cstdio>

#include "bench_page.h"
#include "glib/owned.h"
#include "host/app.h"

namespace {

bench::Clock g_clock;

// The origin and label here have to agree with the base URL and window label used in setup: the
// four commands the page calls are granted to that one origin in that one window.
host::Context bench_context() {
  host::Context ctx;
  ctx.config.product_name = "host-bench";
  ctx.page_api_scripts = {host::global_api_script()};
  ctx.access.app_acl_defined = true;
  host::AccessEntry e;
  e.context.kind = host::OriginContext::Kind::Remote;
  e.context.remote = *host::compile_remote_pattern("https://app.velmo.ir");
  e.windows.push_back(*host::compile_label_pattern("main"));
  for (const char* key : {"noop", "bytes", "b64", "done"}) ctx.access.allowed_commands[key] = {e};
  return ctx;
}

}  // namespace

int main() {
  host::Builder builder;
  builder
      .invoke_handler([&](host::Request&& r, host::App& app) {
        if (r.command == "noop") {
          // Stamped before the answer goes out, so a gap spans the answer, the page's continuation
          // and the next request.
          g_clock.arrival();
          r.answer.resolve(nullptr);
        } else if (r.command == "bytes") {
          r.answer.resolve(r.payload.bytes() ? r.payload.bytes()->size() : 0);
        } else if (r.command == "b64") {
          // Borrows the string inside the request's JSON, which avoids copying about 1.4 MB within
          // the timed span; the decoded buffer is GLib's, hence g_free.
          const auto& s = (*r.payload.json())["data"].get_ref<const std::string&>();
          gsize size = 0;
          vx::glib::CPtr<guchar, g_free> decoded(g_base64_decode(s.c_str(), &size));
          r.answer.resolve(size);
        } else if (r.command == "done") {
          const auto& j = *r.payload.json();
          g_clock.print("host bridge", j["raw_ms"].get<double>(), j["base64_ms"].get<double>());
          r.answer.resolve(nullptr);
          app.exit(0);
        } else {
          return false;
        }
        return true;
      })
      .setup([&](host::App& app) -> vx::Status {
        host::WindowAttributes a;
        a.label = "main";
        // Opens blank because the markup is loaded by hand below; the base URL given to load_html
        // lends the page its https origin without fetching anything from that host.
        a.url = host::WebviewUrl::external_url(*velmo::url::parse("about:blank"));
        auto w = app.create_window(a);
        if (!w) return vx::err(w.error());
        std::string html = bench::page("const CALL = window.__HOST__.core.invoke;");
        return (*w)->webview()->run([&](WebKitWebView* v) {
          webkit_web_view_load_html(v, html.c_str(), "https://app.velmo.ir/bench");
        });
      });
  auto app = builder.build(bench_context());
  if (!app) {
    std::fprintf(stderr, "%s\n", app.error().c_str());
    return 1;
  }
  app->run();
}
