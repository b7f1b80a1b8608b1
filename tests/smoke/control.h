// Blocking HTTP helpers for the smoke tests: plain libcurl requests (system trust store, the
// namespace's /etc/ssl/certs) and the test platform's control API.
#pragma once

#include <curl/curl.h>

#include <nlohmann/json.hpp>
#include <string>

namespace smoke {

struct Reply {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
  std::string error;
};

// GET (or POST when `post_body` is given) with certificate and host-name verification on.
Reply fetch(const std::string& url, const std::string* post_body = nullptr);

// GET <control>/<what>?since=0 and parse the JSON; the control URL comes from the environment.
nlohmann::json control_get(const std::string& what);

// POST a JSON body to <control>/<what>; true on HTTP 200.
bool control_post(const std::string& what, const std::string& body);

}  // namespace smoke
