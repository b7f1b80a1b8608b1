// The floor: the same engine with a bare custom-scheme echo and no host in between. Registered
// secure and CORS-enabled like the host's bridge; bodies read asynchronously like the host does.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <nlohmann/json.hpp>

#include "bench_page.h"

namespace {

bench::Clock g_clock;

struct Pending {
  WebKitURISchemeRequest* request;
  std::string name;
  std::string origin;
};

void reply(WebKitURISchemeRequest* request, const std::string& origin, const std::string& body) {
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, body.size());
  webkit_uri_scheme_response_set_content_type(response, "application/json");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void on_body(GObject* source, GAsyncResult* result, gpointer data) {
  auto* p = static_cast<Pending*>(data);
  g_output_stream_splice_finish(G_OUTPUT_STREAM(source), result, nullptr);
  GBytes* body = g_memory_output_stream_steal_as_bytes(G_MEMORY_OUTPUT_STREAM(source));
  gsize size = 0;
  const char* text = static_cast<const char*>(g_bytes_get_data(body, &size));
  std::string answer = "null";
  if (p->name == "bytes") {
    answer = std::to_string(size);
  } else if (p->name == "b64") {
    auto j = nlohmann::json::parse(std::string(text, size));
    gsize out = 0;
    g_free(g_base64_decode(j["data"].get_ref<const std::string&>().c_str(), &out));
    answer = std::to_string(out);
  } else if (p->name == "done") {
    auto j = nlohmann::json::parse(std::string(text, size));
    g_clock.print("raw echo", j["raw_ms"].get<double>(), j["base64_ms"].get<double>());
    reply(p->request, p->origin, answer);
    _exit(0);
  }
  reply(p->request, p->origin, answer);
  g_object_unref(p->request);
  g_bytes_unref(body);
  g_object_unref(source);
  delete p;
}

void on_request(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::string name = path && *path == '/' ? path + 1 : "";
  if (name == "noop") g_clock.arrival();
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = soup_message_headers_get_one(headers, "Origin");
  auto* p = new Pending{static_cast<WebKitURISchemeRequest*>(g_object_ref(request)), name,
                        origin ? origin : ""};
  GInputStream* in = webkit_uri_scheme_request_get_http_body(request);
  GOutputStream* out = g_memory_output_stream_new_resizable();
  g_output_stream_splice_async(
      out, in,
      static_cast<GOutputStreamSpliceFlags>(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE |
                                            G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
      G_PRIORITY_DEFAULT, nullptr, on_body, p);
  g_object_unref(in);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext* ctx = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(ctx, "echo", on_request, nullptr, nullptr);
  auto* security = webkit_web_context_get_security_manager(ctx);
  webkit_security_manager_register_uri_scheme_as_secure(security, "echo");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "echo");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  std::string html = bench::page(R"(
function CALL(name, args) {
  const raw = args instanceof Uint8Array;
  return fetch('echo://local/' + name, {method: 'POST', body: raw ? args : JSON.stringify(args),
    headers: {'Content-Type': raw ? 'application/octet-stream' : 'application/json'}})
    .then(function (r) { return r.json(); });
})");
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html.c_str(), "https://app.velmo.ir/bench");
  gtk_main();
}
