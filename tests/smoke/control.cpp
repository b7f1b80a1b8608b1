/*
 * Performs blocking HTTP requests through libcurl, one new handle per call. fetch gathers the
 * body, status, transfer code and error text in a Reply; the control helpers put the base address
 * from VELMO_PLATFORM_CONTROL in front and turn a failure into an empty object or false.
 */
#include "control.h"

#include <cstdlib>

#include "glib/owned.h"

namespace smoke {
namespace {

// libcurl may deliver a body in several chunks, so this appends. Returning fewer bytes than were
// given would abort the transfer.
size_t append(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

}  // namespace

Reply fetch(const std::string& url, const std::string* post_body) {
  Reply r;
  vx::glib::CPtr<CURL, curl_easy_cleanup> curl(curl_easy_init());
  vx::glib::CPtr<curl_slist, curl_slist_free_all> headers(
      curl_slist_append(nullptr, "Content-Type: application/json"));
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, append);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &r.body);
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 10L);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYHOST, 2L);
  if (post_body) {
    // libcurl keeps this pointer without copying, so the caller's string must live until the
    // transfer ends.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, post_body->c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  }
  r.code = curl_easy_perform(curl.get());
  // With no response received the status stays 0.
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &r.status);
  r.error = error;
  return r;
}

nlohmann::json control_get(const std::string& what) {
  const char* base = std::getenv("VELMO_PLATFORM_CONTROL");
  if (!base) return nlohmann::json::object();
  Reply r = fetch(std::string(base) + "/" + what + "?since=0");
  if (r.code != CURLE_OK || r.status != 200) return nlohmann::json::object();
  // Without exceptions, malformed JSON yields a discarded value, which is not an object.
  nlohmann::json j = nlohmann::json::parse(r.body, nullptr, /*allow_exceptions=*/false);
  return j.is_object() ? j : nlohmann::json::object();
}

bool control_post(const std::string& what, const std::string& body) {
  const char* base = std::getenv("VELMO_PLATFORM_CONTROL");
  if (!base) return false;
  Reply r = fetch(std::string(base) + "/" + what, &body);
  return r.code == CURLE_OK && r.status == 200;
}

}  // namespace smoke
