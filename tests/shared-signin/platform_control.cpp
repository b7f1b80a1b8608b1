/*
 * Talks to a control server over HTTP with libcurl, at the base address in VELMO_PLATFORM_CONTROL,
 * and hands back parsed JSON. The public helpers share one request function that makes a new
 * handle per call, so no connection state carries over. To see what one action caused, take
 * log_end() before it and pass that number to requests_since() afterwards.
 */
#include "platform_control.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "glib/owned.h"

namespace velmo::signin::testing {
namespace {

size_t collect(char* data, size_t size, size_t n, void* out) {
  // A reply may arrive in several pieces, hence append. Returning any other count makes curl abort
  // the transfer.
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

nlohmann::json http(const std::string& method, const std::string& name, const std::string& body) {
  const char* base = std::getenv("VELMO_PLATFORM_CONTROL");
  EXPECT_TRUE(base) << "runs inside tests/testenv --platform";
  if (!base) return nullptr;
  vx::glib::CPtr<CURL, curl_easy_cleanup> owned_curl(curl_easy_init());
  CURL* curl = owned_curl.get();
  std::string url = std::string(base) + "/" + name, answer;
  vx::glib::CPtr<curl_slist, curl_slist_free_all> headers(
      curl_slist_append(nullptr, "Content-Type: application/json"));
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Bypasses any proxy set in the environment.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  if (method == "POST") {
    // curl keeps only the pointer, so body must stay alive until the transfer is done.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
  CURLcode rc = curl_easy_perform(curl);
  EXPECT_EQ(rc, CURLE_OK) << url;
  // With exceptions off, an empty or malformed answer becomes a discarded value, which is not an
  // object.
  return nlohmann::json::parse(answer, nullptr, false);
}

}  // namespace

nlohmann::json control_post(const std::string& name, const nlohmann::json& body) {
  return http("POST", name, body.dump());
}

void reset_platform() {
  control_post("reset", nlohmann::json::object());
}

void canned(const std::string& path, const nlohmann::json& reply) {
  nlohmann::json rule = reply;
  // Overwrites any "path" already in the reply.
  rule["path"] = path;
  auto answer = control_post("route", rule);
  EXPECT_EQ(answer.value("ok", false), true) << answer.dump();
}

nlohmann::json requests_since(long since) {
  auto answer = http("GET", "requests?since=" + std::to_string(since), "");
  return answer.is_object() ? answer["requests"] : nlohmann::json::array();
}

long log_end() {
  auto answer = http("GET", "requests?since=0", "");
  // Falling back to 0 makes a later requests_since() start at the beginning of the log.
  return answer.is_object() ? answer.value("next", 0L) : 0L;
}

}  // namespace velmo::signin::testing
