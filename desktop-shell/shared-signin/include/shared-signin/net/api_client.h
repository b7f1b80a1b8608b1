// The client of the platform's sign-in API on API_BASE (velmo::settings::kApiBase): four blocking
// POST calls with compact JSON bodies. The calls never log, store or delete anything; what a
// failure means is the caller's decision. Never shows a token in any diagnostic.
//
// A client belongs to one sign-in context and one thread at a time; calls of one operation run
// one after the other on it and may reuse its connections.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace velmo::signin {

inline constexpr std::chrono::seconds CONNECT_TIMEOUT{4};
// From sending a request until its reply's status and headers; the same again for the body,
// counted from the start of reading it.
inline constexpr std::chrono::seconds REQUEST_TIMEOUT{8};
inline constexpr std::size_t TICKET_MIN_LEN = 16;
inline constexpr char SIGNIN_USER_AGENT[] = "VelmoDesktop-Signin/0.1.0";
// A reply body larger than this is not read on (BadReply): no reply of the API comes near it.
inline constexpr std::size_t MAX_REPLY_BODY = 1 << 20;

enum class ApiError {
  Refused,      // 401 or 403
  Unavailable,  // not sent, no connection, TLS or transfer failure, no head in time, other status
  BadReply,     // a 2xx reply whose body is late, unreadable, not JSON or lacks a field
};
const char* api_error_name(ApiError e);  // "refused", "unavailable", "bad-reply"

class SigninClient {
 public:
  struct Settings {
    std::chrono::milliseconds connect_timeout;  // 0: the HTTP client's own default
    std::chrono::milliseconds head_timeout;
    std::chrono::milliseconds body_timeout;
    const char* user_agent;  // nullptr: none of our own
  };
  struct Impl;

  explicit SigninClient(std::unique_ptr<Impl> impl);
  SigninClient(SigninClient&&) noexcept;
  SigninClient& operator=(SigninClient&&) noexcept;
  ~SigninClient();

  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// Connect 4 s, head 8 s, body 8 s, User-Agent "VelmoDesktop-Signin/0.1.0". When that client cannot
// be made, the HTTP client's plain defaults (no User-Agent, no connect limit, 30 s); when neither
// can be made, the process ends.
SigninClient build_signin_client();

// A reply whose status and headers have arrived; its body is read by read_json_response.
class Reply {
 public:
  struct Transfer;
  explicit Reply(std::unique_ptr<Transfer> t);
  Reply(Reply&&) noexcept;
  ~Reply();
  Transfer& transfer() { return *t_; }

 private:
  std::unique_ptr<Transfer> t_;
};

// 401/403 -> Refused, other non-2xx -> Unavailable (body not read); otherwise the body, read
// within the body deadline, as one JSON value, or BadReply.
vx::Result<nlohmann::json, ApiError> read_json_response(Reply& reply);

struct ClientSession {
  std::string user_id;
  std::string access_token;
  std::string refresh_token;
};

struct RefreshedTokens {
  std::string access_token;
  std::string refresh_token;
};

// POST /api/sso/client-session {"ticket":…}: user.id (non-empty), token, refreshToken.
vx::Result<ClientSession, ApiError> exchange_ticket(SigninClient& client, std::string_view ticket);
// POST /api/sso/ticket {"panel":"zept-desktop"} with "Authorization: Bearer <token>": a ticket of
// at least TICKET_MIN_LEN bytes. A token that is no valid header value is never sent.
vx::Result<std::string, ApiError> mint_ticket(SigninClient& client, std::string_view access_token);
// POST /api/auth/refresh {"refreshToken":…}: token and refreshToken.
vx::Result<RefreshedTokens, ApiError> refresh_session(SigninClient& client,
                                                      std::string_view refresh_token);
// POST /api/auth/logout {"everywhere":true,"refreshToken":…}; the reply is dropped when its head
// arrives and every failure is ignored.
void logout_everywhere(SigninClient& client, std::string_view refresh_token);

namespace detail {
// The reading of a 2xx reply, apart from the transfer: its body as one JSON value (white space
// around it, nothing else, no byte-order mark), then the fields that each call takes from it.
vx::Result<nlohmann::json, ApiError> parse_reply_body(std::string_view body);
vx::Result<ClientSession, ApiError> session_from_reply(const nlohmann::json& value);
vx::Result<std::string, ApiError> ticket_from_reply(const nlohmann::json& value);
vx::Result<RefreshedTokens, ApiError> tokens_from_reply(const nlohmann::json& value);

// Whether "Bearer " + token may go into a header: no control character but tab, no DEL.
bool valid_header_value(std::string_view value);
// Sends one POST of `body` (compact JSON, members in key order) to API_BASE + path and waits for
// the reply head.
vx::Result<Reply, ApiError> post_json(SigninClient& client, std::string_view path,
                                      const nlohmann::json& body,
                                      std::string_view authorization = {});
}  // namespace detail

}  // namespace velmo::signin
