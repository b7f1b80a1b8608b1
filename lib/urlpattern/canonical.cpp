/*
 * Turns raw component text into the form a parsed URL stores, with one independent function per
 * component and no shared state. Hostname, port, path, search and hash text is first decoded to
 * code points without tabs and newlines, then cut, checked or percent-encoded. The protocol is
 * left to the URL parser, and domains and bracketed hosts to the URL library's host functions.
 * Functions that can refuse their text return a vx::Result, while the others give a string for
 * whatever they receive.
 */
#include "urlpattern/canonical.h"

#include <vector>

#include "unicode/unicode.h"
#include "url/host.h"
#include "url/percent.h"
#include "url/url.h"

namespace velmo::urlpattern::detail {
namespace {

// The URL parser drops tabs and newlines anywhere in what it is given.
std::u32string without_tabs_and_newlines(std::string_view value) {
  std::u32string out;
  for (char32_t c : unicode::decode_utf8_replacing(value)) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

std::string to_utf8(std::u32string_view cps) {
  std::string out;
  for (char32_t c : cps) unicode::append_utf8(out, c);
  return out;
}

std::string encode(std::u32string_view cps, url::EncodeSet set) {
  std::string out;
  for (char32_t c : cps) url::percent_encode_into(out, c, set);
  return out;
}

// Changes only A to Z ("A" is 65, and 65 + 32 is "a"), so the bytes of multi-byte UTF-8 characters
// pass through untouched.
std::string lower_ascii(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return s;
}

}  // namespace

vx::Result<std::string> canonical_protocol(std::string_view value) {
  if (value.empty()) return std::string();
  auto u = url::parse(std::string(value) + "://dummy.test");
  if (!u) return vx::err("invalid protocol: " + std::string(value));
  return u->scheme;
}

// Tabs and newlines are not dropped here, unlike in the host, port, path, search and hash
// functions.
std::string canonical_userinfo(std::string_view value) {
  return url::percent_encode(value, url::EncodeSet::kUserinfo);
}

// As the host of a URL whose host is being set: the text ends at "/", "?" or "#", a ":" outside
// brackets is refused, and so is any code point that no host may hold. Domains are lower-cased
// and mapped through UTS #46; IPv4 and IPv6 forms are normalised. "%" is kept: pattern text is
// not percent-decoded.
vx::Result<std::string> canonical_hostname(std::string_view value) {
  if (value.empty()) return std::string();
  const std::u32string cps = without_tabs_and_newlines(value);
  std::u32string host;
  bool inside_brackets = false;
  for (char32_t c : cps) {
    if (c == '/' || c == '?' || c == '#') break;
    if (c == ':' && !inside_brackets)
      return vx::err("hostname holds a port: " + std::string(value));
    if (c == '[') inside_brackets = true;
    if (c == ']') inside_brackets = false;
    host += c;
  }
  // Text such as "/x" is cut to nothing, and the test must come before host[0] is read.
  if (host.empty()) return std::string();
  if (host[0] == '[') return url::parse_host(to_utf8(host), false);
  for (char32_t c : host) {
    if (url::is_forbidden_host_code_point(c))
      return vx::err("invalid hostname: " + std::string(value));
  }
  auto ascii = url::domain_to_ascii(to_utf8(host));
  if (!ascii) return vx::err("invalid hostname: " + std::string(value));
  // A numeric result goes through the host parser to get the IPv4 form.
  auto parsed = url::parse_host(*ascii, false);
  return parsed ? std::move(*parsed) : std::move(*ascii);
}

// A character filter, not an address parser: pattern text such as "[2001:" passes although it is
// no complete address. Only the letters' case is normalised, so "[AB::1]" gives "[ab::1]".
vx::Result<std::string> canonical_ipv6_hostname(std::string_view value) {
  std::string out;
  for (char c : value) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != '[' && c != ']' && c != ':') {
      return vx::err("invalid IPv6 hostname: " + std::string(value));
    }
    out += c;
  }
  return lower_ascii(std::move(out));
}

// Reads the leading digits and ignores what follows them, so "8080x" gives "8080". Leading zeros
// vanish: "0080" is read as 80, which becomes "" when the protocol is "http".
vx::Result<std::string> canonical_port(std::string_view value, std::string_view protocol) {
  if (value.empty()) return std::string();
  const std::u32string cps = without_tabs_and_newlines(value);
  std::uint32_t port = 0;
  std::size_t digits = 0;
  for (; digits < cps.size() && cps[digits] >= '0' && cps[digits] <= '9'; ++digits) {
    port = port * 10 + (cps[digits] - '0');
    // Checking after each digit keeps `port` at 65535 or less before the next multiplication, so
    // the 32-bit value cannot overflow on a long run of digits.
    if (port > 65535) return vx::err("port out of range: " + std::string(value));
  }
  if (digits == 0) return vx::err("invalid port: " + std::string(value));
  const auto def = url::default_port(protocol);
  if (def && *def == port) return std::string();
  return std::to_string(port);
}

// Walks the path once, closing a segment at each "/" and at the end. "/a/./b" gives "/a/b" and
// "/a/../b" gives "/b". The relative piece "b/c" is handled as "/-b/c", and the first two
// characters of the result are removed again.
std::string canonical_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  const bool leading_slash = value[0] == '/';
  // A relative pattern piece is canonicalised behind a stand-in segment that is cut off again.
  const std::u32string cps =
      without_tabs_and_newlines(leading_slash ? std::string(value) : "/-" + std::string(value));
  std::vector<std::string> segments;
  std::string buffer;
  // Starts behind the leading slash and runs one step past the last code point, so that the final
  // segment is closed by the same code as the others.
  for (std::size_t i = 1; i <= cps.size(); ++i) {
    if (i == cps.size() || cps[i] == '/') {
      const bool slash = i < cps.size();
      // The lower-case copy serves only to recognise dot segments written with "%2E" or "%2e"; the
      // segment itself is stored with its case kept.
      const std::string l = lower_ascii(buffer);
      if (l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e") {
        if (!segments.empty()) segments.pop_back();
        // A dot segment at the very end leaves an empty segment, which keeps the trailing slash:
        // "/a/.." becomes "/" and "/a/." becomes "/a/".
        if (!slash) segments.emplace_back();
      } else if (l == "." || l == "%2e") {
        if (!slash) segments.emplace_back();
      } else {
        segments.push_back(buffer);
      }
      buffer.clear();
    } else {
      url::percent_encode_into(buffer, cps[i], url::EncodeSet::kPath);
    }
  }
  std::string out;
  for (const auto& s : segments) out += "/" + s;
  return leading_slash ? out : out.substr(std::min<std::size_t>(2, out.size()));
}

std::string canonical_opaque_pathname(std::string_view value) {
  return encode(without_tabs_and_newlines(value), url::EncodeSet::kC0Control);
}

std::string canonical_search(std::string_view value) {
  return encode(without_tabs_and_newlines(value), url::EncodeSet::kQuery);
}

std::string canonical_hash(std::string_view value) {
  return encode(without_tabs_and_newlines(value), url::EncodeSet::kFragment);
}

// Accepts "[", "{[" and "\[" as openings. Only the first two bytes are looked at, and a lone "["
// is too short to count.
bool is_ipv6_hostname_pattern(std::string_view p) {
  if (p.size() < 2) return false;
  return p[0] == '[' || ((p[0] == '{' || p[0] == '\\') && p[1] == '[');
}

}  // namespace velmo::urlpattern::detail
