/*
 * Decides which characters a URL component must escape, and converts between raw text and "%XX"
 * form.
 */
#include "url/percent.h"

#include "unicode/unicode.h"

namespace velmo::url {
namespace {

// No set contains "%", so escapes already in the input pass through and encoding twice adds
// nothing.
bool in_set(char32_t c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) return true;
  if (set == EncodeSet::kC0Control) return false;
  // The fragment set is not a subset of the query set: it has the backtick but not "#". From the
  // query set on, the larger sets build on one another.
  const bool fragment = c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
  if (set == EncodeSet::kFragment) return fragment;
  const bool query = c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
  if (set == EncodeSet::kQuery) return query;
  if (set == EncodeSet::kSpecialQuery) return query || c == '\'';
  const bool path = query || c == '?' || c == '`' || c == '{' || c == '}';
  if (set == EncodeSet::kPath) return path;
  return path || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
         (c >= '[' && c <= '^') || c == '|';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void percent_encode_into(std::string& out, char32_t cp, EncodeSet set) {
  if (!in_set(cp, set)) {
    // Characters outside the set lie between 0x20 and 0x7E, so the cast loses nothing.
    out += static_cast<char>(cp);
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string bytes;
  unicode::append_utf8(bytes, cp);
  for (char b : bytes) {
    const auto u = static_cast<unsigned char>(b);
    out += '%';
    out += kHex[u >> 4];
    out += kHex[u & 0xF];
  }
}

std::string percent_encode(std::string_view utf8, EncodeSet set) {
  std::string out;
  for (char32_t cp : unicode::decode_utf8_replacing(utf8)) percent_encode_into(out, cp, set);
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An incomplete escape such as "%4" is copied as it stands. Decoded output is not scanned
    // again, so "%2541" becomes "%41". The result may be ill-formed UTF-8.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace velmo::url
