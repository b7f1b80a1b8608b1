// The reading of the sign-in API's replies: the body as one JSON value, then the fields of each
// call. Properties: a body that is read holds no NUL byte and is no longer read once a character
// follows it (nothing but white space may follow the value); what a call takes from a reply is
// what the reply holds there, with the call's rules (a non-empty user id, a ticket of at least
// TICKET_MIN_LEN bytes).
#include "fuzz_check.h"
#include "shared-signin/net/api_client.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace d = velmo::signin::detail;
  const std::string_view body = fuzz::text_of(data, size);
  auto value = d::parse_reply_body(body);
  if (!value) return 0;
  const nlohmann::json& v = *value;
  const std::string what = "reply \"" + fuzz::escaped(body) + "\"";
  FUZZ_CHECK(body.find('\0') == std::string_view::npos, what + " is read although it holds a NUL");
  FUZZ_CHECK(!d::parse_reply_body(std::string(body) + "x"),
             what + " is still read with a character after it");

  if (auto session = d::session_from_reply(v)) {
    FUZZ_CHECK(!session->user_id.empty(), what);
    FUZZ_CHECK(v["user"]["id"] == session->user_id && v["token"] == session->access_token &&
                   v["refreshToken"] == session->refresh_token,
               what);
  }
  if (auto ticket = d::ticket_from_reply(v)) {
    FUZZ_CHECK(ticket->size() >= velmo::signin::TICKET_MIN_LEN && v["ticket"] == *ticket, what);
  }
  if (auto tokens = d::tokens_from_reply(v)) {
    FUZZ_CHECK(v["token"] == tokens->access_token && v["refreshToken"] == tokens->refresh_token,
               what);
  }
  return 0;
}
