// The floor: the same engine with a bare custom-scheme echo and no host in between. Registered
// secure and CORS-enabled like the host's bridge; bodies read asynchronously in large reads like
// the host does. Its base64 figure parses the JSON with nlohmann's own parser, not the host's.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

#include "bench_page.h"

namespace {

bench::Clock g_clock;

// One request in flight. It owns a reference to the request and the body stream, which may be
// null, and on_body deletes it after the reply.
struct Pending {
  WebKitURISchemeRequest* request;
  GInputStream* in;
  std::string name;
  std::string origin;
  std::vector<char> body = {};
  std::size_t size = 0;
};

// The page's https origin differs from the echo scheme, so fetch hands over the response only if
// the allow-origin header matches. g_bytes_new copies the body, so the caller's string need not
// outlive the call; the response takes ownership of the headers, which is why they are not
// released here.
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

// Ends a request. The answer must be JSON, since CALL runs r.json() on it, hence the literal null
// for commands without a result.
void on_body(Pending* p) {
  const char* text = p->body.data();
  std::size_t size = p->size;
  std::string answer = "null";
  if (p->name == "bytes") {
    answer = std::to_string(size);
  } else if (p->name == "b64") {
    // The length bounds the parse, because the buffer is not NUL-terminated and may hold spare
    // room past it.
    auto j = nlohmann::json::parse(text, text + size);
    gsize out = 0;
    g_free(g_base64_decode(j["data"].get_ref<const std::string&>().c_str(), &out));
    answer = std::to_string(out);
  } else if (p->name == "done") {
    auto j = nlohmann::json::parse(text, text + size);
    g_clock.print("raw echo", j["raw_ms"].get<double>(), j["base64_ms"].get<double>());
    reply(p->request, p->origin, answer);
    _exit(0);
  }
  reply(p->request, p->origin, answer);
  g_object_unref(p->request);
  if (p->in) g_object_unref(p->in);
  delete p;
}

// Large reads into one growing buffer, as the host reads its bodies.
void read_more(Pending* p);

// Zero is the end of the stream and a negative count a failed read; both finish the request with
// the bytes at hand.
void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  auto* p = static_cast<Pending*>(data);
  gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
  if (n > 0) {
    p->size += static_cast<std::size_t>(n);
    read_more(p);
  } else {
    on_body(p);
  }
}

void read_more(Pending* p) {
  if (!p->in) return on_body(p);
  // Grows only when full: 65,536, then 131,072 and so on. Without free room the read would ask for
  // zero bytes, return zero and pass for the end of the body. No read is pending at this point, so
  // none holds a pointer into the old buffer.
  if (p->size == p->body.size()) p->body.resize(std::max<std::size_t>(65536, p->size * 2));
  g_input_stream_read_async(p->in, p->body.data() + p->size, p->body.size() - p->size,
                            G_PRIORITY_DEFAULT, nullptr, on_read, p);
}

void on_request(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::string name = path && *path == '/' ? path + 1 : "";
  // Stamped before the body is read, so the gaps include that read.
  if (name == "noop") g_clock.arrival();
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = soup_message_headers_get_one(headers, "Origin");
  // The extra reference keeps the request alive past this callback, as the reply may follow
  // asynchronous reads.
  auto* p =
      new Pending{static_cast<WebKitURISchemeRequest*>(g_object_ref(request)),
                  webkit_uri_scheme_request_get_http_body(request), name, origin ? origin : ""};
  read_more(p);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext* ctx = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(ctx, "echo", on_request, nullptr, nullptr);
  auto* security = webkit_web_context_get_security_manager(ctx);
  // Has to precede the page load: an https page may not fetch from a scheme treated as insecure.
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
