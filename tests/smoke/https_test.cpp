// libcurl against the test platform by host name, with the namespace's trust store.
#include <gtest/gtest.h>

#include <string>

#include "control.h"

namespace {

struct Case {
  const char* url;
  CURLcode code;
  const char* body_part;  // nullptr: no body expected
};

TEST(Https, VerifiesThePlatformAndForeignHostsByName) {
  ASSERT_TRUE(smoke::control_post("reset", "{}"));
  const Case cases[] = {
      {"https://app.velmo.ir/", CURLE_OK, "Velmo launcher"},
      {"https://zept.velmo.ir/app/pelarinth", CURLE_OK, "Panel pelarinth"},
      {"https://a.b.velmo.ir/deep", CURLE_OK, "Page /deep"},
      {"https://app.velmo.ir:8443/", CURLE_OK, "Velmo launcher"},
      // A foreign site whose certificate the test CA signed: trusted, for frames.
      {"https://evil.example/frame", CURLE_OK, "Foreign page evil.example/frame"},
      // Certificates from a CA nobody trusts fail verification.
      {"https://rogue.example/", CURLE_PEER_FAILED_VERIFICATION, nullptr},
      // Names outside the hosts file fail at once (nothing answers DNS).
      {"https://unknown.invalid/", CURLE_COULDNT_RESOLVE_HOST, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    smoke::Reply r = smoke::fetch(c.url);
    EXPECT_EQ(r.code, c.code) << r.error;
    if (c.body_part) {
      EXPECT_EQ(r.status, 200);
      EXPECT_NE(r.body.find(c.body_part), std::string::npos) << r.body;
    }
  }
  // The server saw the verified requests, by host, and the rogue handshake failed on its side.
  nlohmann::json log = smoke::control_get("requests");
  bool saw_deep = false;
  for (const auto& e : log.value("requests", nlohmann::json::array()))
    saw_deep |= e.value("host", "") == "a.b.velmo.ir" && e.value("path", "") == "/deep";
  EXPECT_TRUE(saw_deep) << log.dump();
  nlohmann::json tls = smoke::control_get("tls-errors");
  ASSERT_EQ(tls.value("tls_errors", nlohmann::json::array()).size(), 1u) << tls.dump();
  EXPECT_EQ(tls["tls_errors"][0].value("server_name", ""), "rogue.example");
}

TEST(Https, ControlSwitchesAHostToTheRogueCertificate) {
  ASSERT_TRUE(smoke::control_post("reset", "{}"));
  ASSERT_TRUE(smoke::control_post("tls", R"({"host": "zept.velmo.ir", "cert": "rogue"})"));
  EXPECT_EQ(smoke::fetch("https://zept.velmo.ir/").code, CURLE_PEER_FAILED_VERIFICATION);
  EXPECT_EQ(smoke::fetch("https://app.velmo.ir/").code, CURLE_OK);
}

}  // namespace
