/*
 * Wraps the body in reference-counted bytes, a memory stream over them and a WebKit response, then
 * finishes the request with that response.
 */
#include "scheme_response.h"

#include "glib/owned.h"
#include "host/main_thread.h"

namespace host::detail {

void finish_scheme_request(WebKitURISchemeRequest* request, unsigned status, std::string_view mime,
                           std::string body, const HeaderList& headers) {
  assert_main_thread("finish_scheme_request");
  // Read before the move below, which leaves `body` unspecified; it also serves as the response's
  // stream length.
  gsize size = body.size();
  // The bytes take the text over without a copy.
  auto* owned = new std::string(std::move(body));
  // The string is deleted when the last reference to the bytes goes, so it outlives this function
  // while the stream is still being read.
  vx::glib::BytesPtr bytes(g_bytes_new_with_free_func(
      owned->data(), size, [](gpointer p) { delete static_cast<std::string*>(p); }, owned));
  auto stream =
      vx::glib::Obj<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response = vx::glib::Obj<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
  // A string_view need not end in NUL, so the C call gets a temporary copy.
  webkit_uri_scheme_response_set_content_type(response.get(), std::string(mime).c_str());
  if (!headers.empty()) {
    SoupMessageHeaders* list = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : headers) {
      soup_message_headers_append(list, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), list);  // takes `list`
  }
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace host::detail
