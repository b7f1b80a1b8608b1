/*
 * Turns bytes into a script literal in two passes. The first decodes everything to code points, so
 * the escaping loop works on whole characters and can look one ahead. That loop handles the short
 * escapes itself and sends the rest through the category test, to end as a code point escape or as
 * plain UTF-8.
 */
#include "main/page/script_literal.h"

#include <glib.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "unicode/unicode.h"

namespace velmo::page {
namespace {

bool needs_code_point_escape(char32_t cp) {
  // Let through first, because the space's own category, Zs, is in the list below.
  if (cp == U' ') return false;
  std::string_view category = unicode::general_category(cp);
  for (std::string_view c : {"Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp", "Zs"}) {
    if (category == c) return true;
  }
  return unicode::is_grapheme_extend(cp);
}

void append_code_point_escape(std::string& out, char32_t cp) {
  // Large enough for the longest result: three characters, up to eight hex digits, the closing
  // brace and the final NUL make 13.
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(cp));
  out += buf;
}

// Decodes UTF-8 and replaces every byte that does not start a valid sequence with U+FFFD.
std::vector<char32_t> decode_lossy(std::string_view bytes) {
  std::vector<char32_t> cps;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      cps.push_back(lead);
      ++i;
      continue;
    }
    const gunichar cp =
        g_utf8_get_char_validated(bytes.data() + i, static_cast<gssize>(bytes.size() - i));
    // Invalid (-1) and incomplete (-2) sequences both advance one byte, so a three-byte character
    // cut after its second byte gives two U+FFFD.
    if (cp == static_cast<gunichar>(-1) || cp == static_cast<gunichar>(-2)) {
      cps.push_back(0xFFFD);
      ++i;
      continue;
    }
    cps.push_back(cp);
    i += static_cast<std::size_t>(g_utf8_skip[lead]);
  }
  return cps;
}

}  // namespace

std::string quote_script_string(std::string_view value) {
  const std::vector<char32_t> cps = decode_lossy(value);
  std::string out = "\"";
  for (std::size_t i = 0; i < cps.size(); ++i) {
    const char32_t cp = cps[i];
    // Each continue goes to the for loop, so a character escaped here skips the category test.
    switch (cp) {
      case U'"':
        out += "\\\"";
        continue;
      case U'\\':
        out += "\\\\";
        continue;
      case U'\t':
        out += "\\t";
        continue;
      case U'\r':
        out += "\\r";
        continue;
      case U'\n':
        out += "\\n";
        continue;
      case U'\0': {
        const bool digit_follows = i + 1 < cps.size() && cps[i + 1] >= U'0' && cps[i + 1] <= U'9';
        if (digit_follows) {
          append_code_point_escape(out, cp);
        } else {
          out += "\\0";
        }
        continue;
      }
      default:
        break;
    }
    if (needs_code_point_escape(cp)) {
      append_code_point_escape(out, cp);
    } else {
      unicode::append_utf8(out, cp);
    }
  }
  out += '"';
  return out;
}

}  // namespace velmo::page
