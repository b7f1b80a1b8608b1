#include "shared-signin/url/handoff.h"

#include "build_settings.h"
#include "unicode/unicode.h"
#include "url/url.h"

namespace velmo::signin {

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

namespace {

// The path, query and fragment after the scheme and host, with one leading "/".
std::string path_after_host(std::string_view text) {
  // Text that is not UTF-8 has no White_Space to trim; it is searched as it is.
  std::string_view s = unicode::is_valid_utf8(text) ? unicode::trim_white_space(text) : text;
  if (auto scheme_end = s.find("://"); scheme_end != std::string_view::npos) {
    s.remove_prefix(scheme_end + 3);
  }
  auto start = s.find_first_of("/?#");
  if (start == std::string_view::npos) return "/";
  std::string out(s.substr(start));
  if (out.front() != '/') out.insert(out.begin(), '/');
  std::size_t slashes = 0;
  while (slashes + 1 < out.size() && out[slashes] == '/' && out[slashes + 1] == '/') ++slashes;
  out.erase(0, slashes);
  return out;
}

}  // namespace

std::string safe_next_path(std::string_view text) {
  std::string path = path_after_host(text);
  // One leading "/" is not enough: in an https address the URL standard reads "\" as "/" and
  // drops tabs and line breaks, so "/\evil.example/x" or "/<tab>/evil.example/x" name another
  // host. The hand-off page resolves the path against API_BASE; it must stay on that origin.
  auto base = url::parse(velmo::settings::kApiBase);
  auto resolved = url::parse(path, base ? &*base : nullptr);
  if (!base || !resolved || resolved->origin() != base->origin()) return "/";
  return path;
}

std::string session_url(std::string_view ticket, std::string_view next) {
  std::string out(velmo::settings::kApiBase);
  out += "/api/sso/session?ticket=";
  out += percent_encode(ticket);
  out += "&next=";
  out += percent_encode(next);
  return out;
}

}  // namespace velmo::signin
