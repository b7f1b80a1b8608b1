#include "shared-signin/net/api_client.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "build_settings.h"
#include "net/curl_library.h"

namespace velmo::signin {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr SigninClient::Settings kSettings{
    std::chrono::milliseconds(CONNECT_TIMEOUT), std::chrono::milliseconds(REQUEST_TIMEOUT),
    std::chrono::milliseconds(REQUEST_TIMEOUT), SIGNIN_USER_AGENT};
constexpr SigninClient::Settings kFallbackSettings{
    std::chrono::milliseconds(0), std::chrono::seconds(30), std::chrono::seconds(30), nullptr};

bool curl_ready() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    const curl::Functions* lib = curl::functions();
    ok = lib && lib->global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  });
  return ok;
}

// libcurl's functions wherever a client exists: a client is only made once curl_ready() held.
const curl::Functions& lib() {
  return *curl::functions();
}

using Slist = curl::Owned<curl_slist, &curl::Functions::slist_free_all>;

}  // namespace

const char* api_error_name(ApiError e) {
  switch (e) {
    case ApiError::Refused:
      return "refused";
    case ApiError::Unavailable:
      return "unavailable";
    case ApiError::BadReply:
      return "bad-reply";
  }
  return "unavailable";
}

// The multi handle keeps the connection cache, so the calls of one operation can reuse a
// connection.
struct SigninClient::Impl {
  curl::Owned<CURLM, &curl::Functions::multi_cleanup> multi;
  Settings settings;
};

SigninClient::SigninClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SigninClient::SigninClient(SigninClient&&) noexcept = default;
SigninClient& SigninClient::operator=(SigninClient&&) noexcept = default;
SigninClient::~SigninClient() = default;

SigninClient build_signin_client() {
  for (const SigninClient::Settings* s : {&kSettings, &kFallbackSettings}) {
    if (!curl_ready()) continue;
    auto impl = std::make_unique<SigninClient::Impl>();
    impl->settings = *s;
    impl->multi.reset(lib().multi_init());
    if (impl->multi) return SigninClient(std::move(impl));
  }
  std::fputs("[velmo-signin] fatal: no HTTP client\n", stderr);
  std::abort();
}

// One request on the client's multi handle. The head and the body have deadlines of their own,
// which libcurl cannot express in one option, so the transfer is driven here.
struct Reply::Transfer {
  CURLM* multi = nullptr;
  Slist headers;  // freed after the handle that points at it
  curl::Owned<CURL, &curl::Functions::easy_cleanup> easy;
  std::string body;
  bool head_done = false;
  bool too_large = false;
  bool done = false;
  CURLcode result = CURLE_OK;
  long status = 0;
  SigninClient::Settings settings{};

  ~Transfer() {
    if (easy) lib().multi_remove_handle(multi, easy.get());
  }

  static size_t on_header(char* data, size_t size, size_t n, void* self_ptr) {
    auto* self = static_cast<Transfer*>(self_ptr);
    std::string_view line(data, size * n);
    if (line == "\r\n" || line == "\n") {
      long code = 0;
      lib().easy_getinfo(self->easy.get(), CURLINFO_RESPONSE_CODE, &code);
      if (code >= 200) {  // 1xx heads are followed by the real one
        self->status = code;
        self->head_done = true;
      }
    }
    return size * n;
  }

  static size_t on_body(char* data, size_t size, size_t n, void* self_ptr) {
    auto* self = static_cast<Transfer*>(self_ptr);
    if (self->body.size() + size * n > MAX_REPLY_BODY) {
      self->too_large = true;
      return 0;  // ends the transfer with a write error
    }
    self->body.append(data, size * n);
    return size * n;
  }

  // Drives the transfer until `until()` holds, it finishes, or the deadline passes.
  // False when the deadline passed first.
  template <class Pred>
  bool drive(Clock::time_point deadline, Pred until) {
    while (!done && !until()) {
      int running = 0;
      lib().multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* msg = lib().multi_info_read(multi, &left)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy.get()) {
          done = true;
          result = msg->data.result;
        }
      }
      if (done || until()) break;
      auto remaining =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (remaining.count() <= 0) return false;
      // libcurl shortens the wait to its own timers (the connect limit among them).
      lib().multi_poll(multi, nullptr, 0,
                       static_cast<int>(std::min<long long>(remaining.count(), 1000)), nullptr);
    }
    return true;
  }
};

Reply::Reply(std::unique_ptr<Transfer> t) : t_(std::move(t)) {}
Reply::Reply(Reply&&) noexcept = default;
Reply::~Reply() = default;

vx::Result<json, ApiError> read_json_response(Reply& reply) {
  Reply::Transfer& t = reply.transfer();
  if (t.status == 401 || t.status == 403) return vx::Err(ApiError::Refused);
  if (t.status < 200 || t.status > 299) return vx::Err(ApiError::Unavailable);
  const auto deadline = Clock::now() + t.settings.body_timeout;
  if (!t.drive(deadline, [] { return false; })) return vx::Err(ApiError::BadReply);
  if (t.result != CURLE_OK || t.too_large) return vx::Err(ApiError::BadReply);
  return detail::parse_reply_body(t.body);
}

namespace detail {

vx::Result<json, ApiError> parse_reply_body(std::string_view body) {
  // The JSON lexer would skip a byte-order mark, and takes a NUL byte for the end of the text; a
  // reply is one JSON value and white space only.
  if (body.substr(0, 3) == "\xEF\xBB\xBF") return vx::Err(ApiError::BadReply);
  if (body.find('\0') != std::string_view::npos) return vx::Err(ApiError::BadReply);
  json value = json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return vx::Err(ApiError::BadReply);
  return value;
}

bool valid_header_value(std::string_view value) {
  for (unsigned char c : value) {
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  }
  return true;
}

vx::Result<Reply, ApiError> post_json(SigninClient& client, std::string_view path, const json& body,
                                      std::string_view authorization) {
  std::string text;
  try {
    text = body.dump();  // compact; object members come out in key order
  } catch (const json::exception&) {
    return vx::Err(ApiError::Unavailable);  // a text that is not UTF-8 cannot be sent as JSON
  }
  auto& impl = client.impl();
  auto t = std::make_unique<Reply::Transfer>();
  t->multi = impl.multi.get();
  t->settings = impl.settings;
  t->easy.reset(lib().easy_init());
  if (!t->easy) return vx::Err(ApiError::Unavailable);

  const std::string url = std::string(velmo::settings::kApiBase) + std::string(path);
  curl_slist* raw = lib().slist_append(nullptr, "Content-Type: application/json");
  // Without this libcurl waits for a "100 Continue" before sending bodies over 1 KiB.
  if (raw) raw = lib().slist_append(raw, "Expect:");
  std::string auth_line;
  if (raw && !authorization.empty()) {
    auth_line = "Authorization: " + std::string(authorization);
    raw = lib().slist_append(raw, auth_line.c_str());
  }
  t->headers.reset(raw);
  if (!raw) return vx::Err(ApiError::Unavailable);

  CURL* e = t->easy.get();
  bool set =
      lib().easy_setopt(e, CURLOPT_URL, url.c_str()) == CURLE_OK &&
      lib().easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
      lib().easy_setopt(e, CURLOPT_POST, 1L) == CURLE_OK &&
      lib().easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(text.size())) ==
          CURLE_OK &&
      lib().easy_setopt(e, CURLOPT_COPYPOSTFIELDS, text.c_str()) == CURLE_OK &&
      lib().easy_setopt(e, CURLOPT_HTTPHEADER, t->headers.get()) == CURLE_OK &&
      lib().easy_setopt(e, CURLOPT_HEADERFUNCTION, &Reply::Transfer::on_header) == CURLE_OK &&
      lib().easy_setopt(e, CURLOPT_HEADERDATA, t.get()) == CURLE_OK &&
      lib().easy_setopt(e, CURLOPT_WRITEFUNCTION, &Reply::Transfer::on_body) == CURLE_OK &&
      lib().easy_setopt(e, CURLOPT_WRITEDATA, t.get()) == CURLE_OK;
  if (set && impl.settings.connect_timeout.count() > 0) {
    set = lib().easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                            static_cast<long>(impl.settings.connect_timeout.count())) == CURLE_OK;
  }
  if (set && impl.settings.user_agent) {
    set = lib().easy_setopt(e, CURLOPT_USERAGENT, impl.settings.user_agent) == CURLE_OK;
  }
  if (!set || lib().multi_add_handle(impl.multi.get(), e) != CURLM_OK) {
    return vx::Err(ApiError::Unavailable);
  }

  Reply::Transfer* tp = t.get();
  const auto deadline = Clock::now() + impl.settings.head_timeout;
  if (!tp->drive(deadline, [tp] { return tp->head_done; }) || !tp->head_done) {
    return vx::Err(ApiError::Unavailable);
  }
  return Reply(std::move(t));
}

}  // namespace detail

namespace {

// A field of a JSON object that must be a string: nullopt when the value is not an object, the
// key is absent, or the value is not a string.
std::optional<std::string> string_field(const json& value, const char* key) {
  if (!value.is_object()) return std::nullopt;
  auto it = value.find(key);
  if (it == value.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

vx::Result<json, ApiError> call(SigninClient& client, std::string_view path, const json& body,
                                std::string_view authorization = {}) {
  auto reply = detail::post_json(client, path, body, authorization);
  if (!reply) return vx::Err(reply.error());
  return read_json_response(*reply);
}

}  // namespace

namespace detail {

vx::Result<ClientSession, ApiError> session_from_reply(const json& value) {
  std::optional<std::string> user_id;
  if (value.is_object()) {
    if (auto user = value.find("user"); user != value.end()) user_id = string_field(*user, "id");
  }
  if (!user_id || user_id->empty()) return vx::Err(ApiError::BadReply);
  auto token = string_field(value, "token");
  if (!token) return vx::Err(ApiError::BadReply);
  auto refresh = string_field(value, "refreshToken");
  if (!refresh) return vx::Err(ApiError::BadReply);
  return ClientSession{std::move(*user_id), std::move(*token), std::move(*refresh)};
}

vx::Result<std::string, ApiError> ticket_from_reply(const json& value) {
  auto ticket = string_field(value, "ticket");
  if (!ticket || ticket->size() < TICKET_MIN_LEN) return vx::Err(ApiError::BadReply);
  return std::move(*ticket);
}

vx::Result<RefreshedTokens, ApiError> tokens_from_reply(const json& value) {
  auto token = string_field(value, "token");
  if (!token) return vx::Err(ApiError::BadReply);
  auto refresh = string_field(value, "refreshToken");
  if (!refresh) return vx::Err(ApiError::BadReply);
  return RefreshedTokens{std::move(*token), std::move(*refresh)};
}

}  // namespace detail

vx::Result<ClientSession, ApiError> exchange_ticket(SigninClient& client, std::string_view ticket) {
  auto value = call(client, "/api/sso/client-session", json{{"ticket", ticket}});
  if (!value) return vx::Err(value.error());
  return detail::session_from_reply(*value);
}

vx::Result<std::string, ApiError> mint_ticket(SigninClient& client, std::string_view access_token) {
  std::string authorization = "Bearer " + std::string(access_token);
  if (!detail::valid_header_value(authorization)) return vx::Err(ApiError::Unavailable);
  auto value = call(client, "/api/sso/ticket", json{{"panel", "zept-desktop"}}, authorization);
  if (!value) return vx::Err(value.error());
  return detail::ticket_from_reply(*value);
}

vx::Result<RefreshedTokens, ApiError> refresh_session(SigninClient& client,
                                                      std::string_view refresh_token) {
  auto value = call(client, "/api/auth/refresh", json{{"refreshToken", refresh_token}});
  if (!value) return vx::Err(value.error());
  return detail::tokens_from_reply(*value);
}

void logout_everywhere(SigninClient& client, std::string_view refresh_token) {
  // Only the head is waited for; dropping the reply ends the transfer unread.
  [[maybe_unused]] auto reply = detail::post_json(
      client, "/api/auth/logout", json{{"everywhere", true}, {"refreshToken", refresh_token}});
}

}  // namespace velmo::signin
