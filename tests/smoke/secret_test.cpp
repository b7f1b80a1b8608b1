// libsecret against the environment's gnome-keyring (or its absence), next to another client.
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <chrono>
#include <string>

#include "glib/owned.h"

namespace {

using vx::glib::ErrorPtr;

// Matching by attributes only, the way secret-tool stores and looks up, so both clients see the
// same items.
const SecretSchema* generic() {
  static const SecretSchema schema = {
      "ir.velmo.smoke",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"username", SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &schema;
}

using Password = vx::glib::CPtr<gchar, secret_password_free>;

// Runs a shell line (the other client); returns its exit status and standard output.
int run(const std::string& line, std::string* out = nullptr) {
  gchar* stdout_text = nullptr;
  gint status = -1;
  const gchar* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
  ErrorPtr error;
  GError* raw = nullptr;
  g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr,
               &stdout_text, nullptr, &status, &raw);
  error.reset(raw);
  vx::glib::CharPtr owned(stdout_text);
  if (out) *out = stdout_text ? stdout_text : "";
  return error ? -1 : WEXITSTATUS(status);
}

Password lookup(const char* user, ErrorPtr* error) {
  GError* raw = nullptr;
  Password p(secret_password_lookup_sync(generic(), nullptr, &raw, "service", "velmo.smoke",
                                         "username", user, nullptr));
  error->reset(raw);
  return p;
}

bool store(const char* user, const char* value, ErrorPtr* error) {
  GError* raw = nullptr;
  gboolean ok =
      secret_password_store_sync(generic(), SECRET_COLLECTION_DEFAULT, "smoke", value, nullptr,
                                 &raw, "service", "velmo.smoke", "username", user, nullptr);
  error->reset(raw);
  return ok;
}

TEST(SecretService, StoreLookupDeleteAcrossClients) {
  ErrorPtr error;
  ASSERT_EQ(run("printf %s from-tool | secret-tool store --label=L service velmo.smoke username a"),
            0);
  Password p = lookup("a", &error);
  ASSERT_FALSE(error) << error->message;
  ASSERT_TRUE(p);
  EXPECT_STREQ(p.get(), "from-tool");

  ASSERT_TRUE(store("b", "from-libsecret", &error)) << error->message;
  std::string out;
  ASSERT_EQ(run("secret-tool lookup service velmo.smoke username b", &out), 0);
  EXPECT_EQ(out, "from-libsecret");

  GError* raw = nullptr;
  EXPECT_TRUE(secret_password_clear_sync(generic(), nullptr, &raw, "service", "velmo.smoke",
                                         "username", "b", nullptr));
  error.reset(raw);
  ASSERT_FALSE(error);
  EXPECT_FALSE(lookup("b", &error));
  EXPECT_FALSE(error);
  EXPECT_TRUE(lookup("a", &error));  // only the one item went
}

// With no Secret Service on the bus every call fails with an error, at once.
TEST(SecretServiceAbsent, FailsFastWithAnError) {
  auto start = std::chrono::steady_clock::now();
  ErrorPtr error;
  EXPECT_FALSE(store("a", "x", &error));
  EXPECT_TRUE(error);
  EXPECT_FALSE(lookup("a", &error));
  EXPECT_TRUE(error);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A locked login collection: the unlock prompt fails without a display, so nothing is written
// and nothing hangs.
TEST(SecretServiceLocked, NothingWrittenNothingHangs) {
  auto start = std::chrono::steady_clock::now();
  std::string out;
  ASSERT_EQ(run("gdbus call --session --dest org.freedesktop.secrets --object-path "
                "/org/freedesktop/secrets/collection/login --method "
                "org.freedesktop.DBus.Properties.Get org.freedesktop.Secret.Collection Locked",
                &out),
            0);
  EXPECT_NE(out.find("true"), std::string::npos) << out;
  ErrorPtr error;
  EXPECT_FALSE(store("a", "x", &error));
  EXPECT_TRUE(error);
  EXPECT_FALSE(lookup("a", &error));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
