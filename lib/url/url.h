// A URL parser following the WHATWG URL standard (the "basic URL parser" with an optional base),
// with serialisation of the href, the origin and every component as the URL API exposes them.
// Parse failures are values; nothing here throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace velmo::url {

struct Url {
  std::string scheme;    // lower-case, without ":"
  std::string username;  // percent-encoded as stored
  std::string password;
  std::optional<std::string> host;  // serialised host; nullopt is the null host, "" the empty host
  std::optional<std::uint16_t> port;  // nullopt when absent or the scheme's default
  bool opaque_path = false;           // true: path_segments holds exactly one opaque path
  std::vector<std::string> path_segments;
  std::optional<std::string> query;     // without "?"
  std::optional<std::string> fragment;  // without "#"

  bool is_special() const;

  // Serialisations, as the URL API's getters give them.
  std::string href() const;
  std::string origin() const;     // "null" for opaque origins
  std::string protocol() const;   // scheme + ":"
  std::string host_port() const;  // the API's `host`: hostname, and ":" port when there is one
  std::string hostname() const;   // host or ""
  std::string port_text() const;  // "" or the decimal port
  std::string pathname() const;
  std::string search() const;  // "" or "?" + query (empty query gives "")
  std::string hash() const;    // "" or "#" + fragment (empty fragment gives "")
};

// Parses `input` against an optional base URL. The error text says why parsing failed.
vx::Result<Url> parse(std::string_view input, const Url* base = nullptr);
// Parses `base` first (a failure of the base is a failure), then `input` against it.
vx::Result<Url> parse(std::string_view input, std::string_view base);

// True for the special schemes: ftp, file, http, https, ws and wss.
bool is_special_scheme(std::string_view scheme);
// The default port of a special scheme ("http" 80, "https" 443, "ws" 80, "wss" 443, "ftp" 21).
std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace velmo::url
