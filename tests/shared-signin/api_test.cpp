// The sign-in API client over real HTTPS against the local test platform (tests/testenv
// --platform): status classes, reply bodies, field rules and the exact wire form.
#include <gtest/gtest.h>

#include "build_settings.h"
#include "platform_control.h"
#include "shared-signin/net/api_client.h"

namespace velmo::signin {
namespace {

using nlohmann::json;
using testing::canned;

// Each path is used both to set a canned reply and, in WireForm, as the exact request target
// expected in the platform's log.
const char* kExchange = "/api/sso/client-session";
const char* kMint = "/api/sso/ticket";
const char* kRefresh = "/api/auth/refresh";
const char* kLogout = "/api/auth/logout";

const json kGoodSession = {{"user", {{"id", "acct-1"}}}, {"token", "acc"}, {"refreshToken", "ref"}};
const json kGoodTicket = {{"ticket", "T-0123456789abcdef"}};
const json kGoodRefresh = {{"token", "acc2"}, {"refreshToken", "ref2"}};

// Runs one of the three examined calls; its error, if any.
std::optional<ApiError> call(const std::string& path) {
  SigninClient client = build_signin_client();
  // The path is a std::string, so this compares text and not addresses. A path that is neither of
  // the first two falls through to the refresh call.
  if (path == kExchange) {
    auto r = exchange_ticket(client, "ticket-1");
    return r ? std::nullopt : std::optional(r.error());
  }
  if (path == kMint) {
    auto r = mint_ticket(client, "access-1");
    return r ? std::nullopt : std::optional(r.error());
  }
  auto r = refresh_session(client, "refresh-1");
  return r ? std::nullopt : std::optional(r.error());
}

class Api : public ::testing::Test {
 protected:
  // Tests read the log from index 0 and expect exact request counts, so what an earlier test
  // canned or sent must be gone before each one starts.
  void SetUp() override { testing::reset_platform(); }
};

TEST_F(Api, StatusClasses) {
  struct Case {
    int status;
    std::optional<ApiError> expected;
  };
  // Only 401 and 403 mean Refused. The other statuses outside 2xx are Unavailable, 302 among them,
  // and 201 and 299 show that success is the 2xx class and not just 200.
  const Case cases[] = {
      {401, ApiError::Refused},     {403, ApiError::Refused},     {400, ApiError::Unavailable},
      {404, ApiError::Unavailable}, {409, ApiError::Unavailable}, {429, ApiError::Unavailable},
      {500, ApiError::Unavailable}, {503, ApiError::Unavailable}, {302, ApiError::Unavailable},
      {200, std::nullopt},          {201, std::nullopt},          {299, std::nullopt},
  };
  const std::pair<const char*, json> calls[] = {
      {kExchange, kGoodSession}, {kMint, kGoodTicket}, {kRefresh, kGoodRefresh}};
  for (const auto& [path, good] : calls) {
    for (const auto& c : cases) {
      testing::reset_platform();
      // A good body even on failures: only the status decides.
      canned(path, {{"status", c.status}, {"json", good}});
      EXPECT_EQ(call(path), c.expected) << path << " " << c.status;
    }
  }
}

TEST_F(Api, BodiesThatAreNotOneJsonValue) {
  struct Case {
    int status;
    std::string body;
    bool ok;
  };
  const std::string good = kGoodTicket.dump();
  // Each row has a 2xx status, so the body alone decides. Rows such as null, [] and a bare string
  // are valid JSON but not an object. Text that holds a NUL needs an explicit length, since the
  // conversion from a literal would stop there. In the size rows 13 bytes surround the k's:
  // MAX_REPLY_BODY + 13 bytes are refused, MAX_REPLY_BODY - 87 are accepted.
  const Case cases[] = {
      {200, "", false},
      {204, "", false},
      {200, good + " x", false},
      {200, good + good, false},
      {200, "\xEF\xBB\xBF" + good, false},
      // The JSON lexer stops at a NUL byte; what follows one is still part of the body.
      {200, good + std::string("\0", 1), false},
      {200, good + std::string("\0junk", 5), false},
      {200, good + std::string(" \0 ", 3), false},
      {200, "null", false},
      {200, "[]", false},
      {200, "\"ticket\"", false},
      {200, "{\"ticket\":", false},
      {200, " \r\n\t" + good + " \r\n\t", true},
      // Larger than any reply of the API: not read on.
      {200, R"({"ticket":")" + std::string(MAX_REPLY_BODY, 'k') + R"("})", false},
      {200, R"({"ticket":")" + std::string(MAX_REPLY_BODY - 100, 'k') + R"("})", true},
  };
  for (const auto& c : cases) {
    testing::reset_platform();
    canned(kMint, {{"status", c.status}, {"body", c.body}, {"content_type", "application/json"}});
    SigninClient client = build_signin_client();
    auto r = mint_ticket(client, "access");
    EXPECT_EQ(r.ok(), c.ok) << c.status << " " << c.body.substr(0, 100);
    if (!r) {
      EXPECT_EQ(r.error(), ApiError::BadReply) << c.body.substr(0, 100);
    }
  }
}

TEST_F(Api, ExchangeFieldRules) {
  struct Case {
    json reply;
    std::optional<ClientSession> expected;
  };
  // Types are strict: the number 42 is not turned into an id. The user id must not be empty, while
  // an empty access token and unknown fields are accepted. nlohmann::json makes an object of a
  // brace list of string-led pairs, so arrays and empty objects are spelled out.
  const Case cases[] = {
      {kGoodSession, ClientSession{"acct-1", "acc", "ref"}},
      {{{"user", {{"id", "x y"}, {"name", 1}}}, {"token", ""}, {"refreshToken", "r"}, {"z", {}}},
       ClientSession{"x y", "", "r"}},
      {{{"user", {{"id", 42}}}, {"token", "a"}, {"refreshToken", "r"}}, std::nullopt},
      {{{"user", {{"id", ""}}}, {"token", "a"}, {"refreshToken", "r"}}, std::nullopt},
      {{{"user", "acct-1"}, {"token", "a"}, {"refreshToken", "r"}}, std::nullopt},
      {{{"user", json::array({"acct-1"})}, {"token", "a"}, {"refreshToken", "r"}}, std::nullopt},
      {{{"token", "a"}, {"refreshToken", "r"}}, std::nullopt},
      {{{"user", {{"id", "u"}}}, {"refreshToken", "r"}}, std::nullopt},
      {{{"user", {{"id", "u"}}}, {"token", nullptr}, {"refreshToken", "r"}}, std::nullopt},
      {{{"user", {{"id", "u"}}}, {"token", "a"}}, std::nullopt},
      {{{"user", {{"id", "u"}}}, {"token", "a"}, {"refreshToken", json::object()}}, std::nullopt},
      {{{"user", {{"id", "u"}}}, {"token", "a"}, {"refreshToken", true}}, std::nullopt},
  };
  for (const auto& c : cases) {
    testing::reset_platform();
    canned(kExchange, {{"json", c.reply}});
    SigninClient client = build_signin_client();
    auto r = exchange_ticket(client, "t");
    // An ASSERT, because the code below dereferences both r and c.expected; if they disagreed, one
    // of them would be empty.
    ASSERT_EQ(r.ok(), c.expected.has_value()) << c.reply.dump();
    if (r) {
      EXPECT_EQ(r->user_id, c.expected->user_id);
      EXPECT_EQ(r->access_token, c.expected->access_token);
      EXPECT_EQ(r->refresh_token, c.expected->refresh_token);
    } else {
      EXPECT_EQ(r.error(), ApiError::BadReply);
    }
  }
}

TEST_F(Api, MintAndRefreshFieldRules) {
  // t16 has 5 ASCII characters, 2 bytes for one accented letter and 9 k's: 16 bytes but 15
  // characters. Its acceptance shows that the minimum counts bytes, and that spaces, punctuation
  // and non-ASCII text may occur in a ticket.
  const std::string t15(15, 'k'), t16 = "+/=~ \xC3\xA9" + std::string(9, 'k');
  struct Case {
    json reply;
    std::optional<std::string> ticket;
  };
  // The number has 19 digits, enough as text, yet it is refused because it is not a JSON string.
  // "Ticket" is refused because field names are case-sensitive.
  const Case mint_cases[] = {
      {{{"ticket", t16}}, t16},
      {{{"ticket", t15}}, std::nullopt},
      {{{"ticket", 1234567890123456789}}, std::nullopt},
      {{{"ticket", nullptr}}, std::nullopt},
      {{{"Ticket", t16}}, std::nullopt},
  };
  for (const auto& c : mint_cases) {
    testing::reset_platform();
    canned(kMint, {{"json", c.reply}});
    SigninClient client = build_signin_client();
    auto r = mint_ticket(client, "a");
    ASSERT_EQ(r.ok(), c.ticket.has_value()) << c.reply.dump();
    if (r) {
      EXPECT_EQ(*r, *c.ticket);
    } else {
      EXPECT_EQ(r.error(), ApiError::BadReply);
    }
  }
  // Unlike the ticket, the two tokens have no minimum length: empty strings pass. Both fields must
  // be present and both must be strings.
  const std::pair<json, bool> refresh_cases[] = {
      {{{"token", ""}, {"refreshToken", ""}}, true},
      {{{"token", "a"}}, false},
      {{{"refreshToken", "r"}}, false},
      {{{"token", 1}, {"refreshToken", "r"}}, false},
      {{{"token", "a"}, {"refreshToken", json::array()}}, false},
  };
  for (const auto& [reply, ok] : refresh_cases) {
    testing::reset_platform();
    canned(kRefresh, {{"json", reply}});
    SigninClient client = build_signin_client();
    auto r = refresh_session(client, "r");
    EXPECT_EQ(r.ok(), ok) << reply.dump();
    if (r) {
      EXPECT_EQ(r->access_token, reply["token"]);
      EXPECT_EQ(r->refresh_token, reply["refreshToken"]);
    }
  }
}

// Joins the values of all headers with this name by "|", so a header sent twice gives "a|b" and
// fails an exact comparison; an absent one gives "". Only the logged names are lowercased, so
// `name` must be passed in lower case.
std::string header(const json& request, const std::string& name) {
  std::string out;
  for (const auto& kv : request["headers"]) {
    std::string k = kv[0];
    // std::tolower needs a value that fits unsigned char; a plain char above 0x7F may be negative.
    for (auto& ch : k) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (k == name) out += (out.empty() ? "" : "|") + kv[1].get<std::string>();
  }
  return out;
}

TEST_F(Api, WireForm) {
  canned(kExchange, {{"json", kGoodSession}});
  canned(kMint, {{"json", kGoodTicket}});
  canned(kRefresh, {{"json", kGoodRefresh}});
  canned(kLogout, {{"status", 204}});
  const std::string quote = "q\"\\/\x01\xC3\xA9";  // sent as given, escaped as JSON
  {
    SigninClient client = build_signin_client();
    ASSERT_TRUE(exchange_ticket(client, "tk" + quote));
    ASSERT_TRUE(mint_ticket(client, "acc\t\xC3\xA9"));
    ASSERT_TRUE(refresh_session(client, "rt"));
    logout_everywhere(client, "rt2");
  }
  struct Expected {
    const char* path;
    std::string body;
    std::string authorization;
  };
  const Expected expected[] = {
      {kExchange,
       R"({"ticket":"tkq\"\\/\u0001)"
       "\xC3\xA9"
       R"("})",
       ""},
      // The platform's log shows header bytes as Latin-1 characters: C3 A9 went out unchanged.
      {kMint, R"({"panel":"zept-desktop"})", "Bearer acc\t\xC3\x83\xC2\xA9"},
      {kRefresh, R"({"refreshToken":"rt"})", ""},
      {kLogout, R"({"everywhere":true,"refreshToken":"rt2"})", ""},
  };
  auto log = testing::requests_since(0);
  // An ASSERT, because the loop indexes the log up to the length of the table. A call that was
  // sent twice would show here as an extra entry.
  ASSERT_EQ(log.size(), std::size(expected)) << log.dump();
  for (size_t i = 0; i < std::size(expected); ++i) {
    const auto& req = log[i];
    EXPECT_EQ(req["method"], "POST");
    EXPECT_EQ(req["scheme"], "https");
    EXPECT_EQ(req["host"], velmo::settings::kAppHost);
    EXPECT_EQ(req["target"], expected[i].path);
    EXPECT_EQ(req["body"], expected[i].body);
    EXPECT_EQ(header(req, "content-type"), "application/json");
    EXPECT_EQ(header(req, "user-agent"), "VelmoDesktop-Signin/0.1.0");
    // Logged as Latin-1, byte C3 becomes U+00C3, which is C3 83 in UTF-8, and A9 becomes C2 A9.
    // The other rows expect "": the mint call's token must not be carried over to later calls on
    // the same client.
    EXPECT_EQ(header(req, "authorization"), expected[i].authorization);
    EXPECT_EQ(header(req, "cookie"), "");
    EXPECT_EQ(header(req, "expect"), "");
  }
}

TEST_F(Api, LongBodiesGoOutWhole) {
  canned(kRefresh, {{"json", kGoodRefresh}});
  const std::string token(4096, 'r');  // over libcurl's 1 KiB "Expect: 100-continue" threshold
  SigninClient client = build_signin_client();
  ASSERT_TRUE(refresh_session(client, token));
  auto log = testing::requests_since(0);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["body"], R"({"refreshToken":")" + token + R"("})");
}

TEST_F(Api, HeaderValuesThatCannotBeSentAreRefusedBeforeSending) {
  // With a good reply ready, a request that did go out would succeed and trip the ASSERT_FALSE
  // below.
  canned(kMint, {{"json", kGoodTicket}});
  // Line breaks, NUL, DEL and another control character are refused. A tab is not among them:
  // WireForm sends one within a token.
  for (const std::string& bad : std::vector<std::string>{
           "a\nb", "a\rb", "a\r\nX-Injected: 1", std::string("a\0b", 3), "a\x7f", "a\x1f"}) {
    SigninClient client = build_signin_client();
    auto r = mint_ticket(client, bad);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), ApiError::Unavailable);
  }
  EXPECT_TRUE(testing::requests_since(0).empty()) << "nothing reached the wire";
}

TEST_F(Api, LogoutIgnoresEveryFailure) {
  for (json reply : {json{{"status", 500}}, json{{"status", 401}}, json{{"close", true}},
                     json{{"status", 200}, {"body", "not json"}}}) {
    testing::reset_platform();
    canned(kLogout, reply);
    SigninClient client = build_signin_client();
    logout_everywhere(client, "r");  // returns, whatever the platform did
    // Exactly one request even after a failed reply: the logout is not tried again.
    EXPECT_EQ(testing::requests_since(0).size(), 1u) << reply.dump();
  }
}

TEST_F(Api, OneClientServesTheCallsOfAnOperation) {
  canned(kRefresh, {{"json", kGoodRefresh}});
  canned(kMint, {{"json", kGoodTicket}});
  SigninClient client = build_signin_client();
  auto tokens = refresh_session(client, "r");
  ASSERT_TRUE(tokens);
  auto ticket = mint_ticket(client, tokens->access_token);
  ASSERT_TRUE(ticket);
  auto log = testing::requests_since(0);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(header(log[1], "authorization"), "Bearer acc2");
}

TEST_F(Api, TheCallsOfAnOperationAgainstThePlatformsSigninApi) {
  // No canned replies: the platform's own sign-in routes answer.
  testing::control_post("signin", {{"account",
                                    {{"user_id", "acct-9"},
                                     {"refresh_token", "ref-0123456789abcdef"},
                                     {"access_token", "acc-page"}}}});
  SigninClient client = build_signin_client();
  // Refresh, mint and exchange must run in this order, since each needs what the one before
  // returned.
  auto tokens = refresh_session(client, "ref-0123456789abcdef");
  ASSERT_TRUE(tokens);
  auto ticket = mint_ticket(client, tokens->access_token);
  ASSERT_TRUE(ticket);
  EXPECT_GE(ticket->size(), TICKET_MIN_LEN);
  auto session = exchange_ticket(client, *ticket);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->user_id, "acct-9");
  EXPECT_FALSE(exchange_ticket(client, *ticket)) << "tickets are one-use";
  // The first refresh used up this token, so a second use is Refused and not merely Unavailable.
  auto stale = refresh_session(client, "ref-0123456789abcdef");
  ASSERT_FALSE(stale) << "refresh tokens rotate";
  EXPECT_EQ(stale.error(), ApiError::Refused);
}

}  // namespace
}  // namespace velmo::signin
