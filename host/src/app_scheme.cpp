// The app-local origin app://localhost: the context's embedded assets, Brotli-decoded on request.
#include <brotli/decode.h>

#include <cstring>

#include "bridge.h"
#include "glib/owned.h"
#include "host/main_thread.h"
#include "scheme_response.h"

namespace host {

namespace {

// An embedded page is small; refuse to inflate a corrupt or hostile stream without bound.
constexpr std::size_t kMaxAssetSize = 64u << 20;

// Takes what follows the last dot of the whole path and compares it case-sensitively:
// "/index.html" gives "html", while "/a.b/c" gives "b/c" and "/X.PNG" gives "PNG", which both end
// as application/octet-stream.
std::string_view mime_for(std::string_view path) {
  auto dot = path.rfind('.');
  std::string_view ext = dot == std::string_view::npos ? "" : path.substr(dot + 1);
  if (ext == "html" || ext == "htm") return "text/html";
  if (ext == "js" || ext == "mjs") return "text/javascript";
  if (ext == "css") return "text/css";
  if (ext == "json") return "application/json";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "png") return "image/png";
  if (ext == "ico") return "image/x-icon";
  if (ext == "wasm") return "application/wasm";
  if (ext == "txt") return "text/plain";
  return "application/octet-stream";
}

}  // namespace

// Keys are compared exactly, leading slash included. An unknown key and a stream that fails to
// decode both give nullopt, so the caller answers them alike.
std::optional<std::string> load_asset(const Context& ctx, std::string_view key) {
  const EmbeddedAsset* asset = nullptr;
  for (const auto& a : ctx.assets) {
    // The scan runs on after a match, so the last of several equal keys wins.
    if (a.key == key) asset = &a;
  }
  if (!asset) return std::nullopt;

  vx::glib::CPtr<BrotliDecoderState, BrotliDecoderDestroyInstance> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!state) return std::nullopt;
  std::string out;
  const std::uint8_t* next_in = asset->brotli.data();
  std::size_t avail_in = asset->brotli.size();
  // This starting value gets the loop through its first test. The decoder has the whole input from
  // the start, so any other result is final.
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  std::uint8_t buffer[16384];
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::uint8_t* next_out = buffer;
    std::size_t avail_out = sizeof buffer;
    result = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out,
                                           nullptr);
    // avail_out is now the space left over: 6384 of 16384 unused means 10000 bytes are appended.
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - avail_out);
    // Tested after the append, so `out` passes the limit by at most one buffer before decoding
    // stops.
    if (out.size() > kMaxAssetSize) result = BROTLI_DECODER_RESULT_ERROR;
  }
  state.reset();
  // NEEDS_MORE_INPUT here means the stream was cut short.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
  // Bytes left after a complete stream have been refused too.
  return out;
}

void serve_app_request(App::Impl& app, WebKitURISchemeRequest* request) {
  assert_main_thread("serve_app_request");
  vx::glib::CPtr<GUri, g_uri_unref> uri(
      g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr));
  std::optional<std::string> body;
  std::string path;
  if (uri) {
    const char* host = g_uri_get_host(uri.get());
    if (host && std::strcmp(host, "localhost") == 0) {
      // g_uri_parse keeps the path percent-encoded.
      vx::glib::CharPtr decoded(g_uri_unescape_string(g_uri_get_path(uri.get()), nullptr));
      // Null after a malformed escape or an encoded NUL; the body then stays empty and the answer
      // is 404.
      if (decoded) {
        path = decoded.get();
        // Rewritten in place because mime_for reads the same path below and needs the ".html".
        if (path.empty() || path == "/") path = "/index.html";
        body = load_asset(app.context, path);
      }
    }
  }
  if (!body) {
    detail::finish_scheme_request(request, 404, "text/plain", "not found");
    return;
  }
  detail::finish_scheme_request(request, 200, mime_for(path), std::move(*body));
}

}  // namespace host
