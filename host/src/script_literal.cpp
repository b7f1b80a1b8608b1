// The readable form of host/script_literal.h; the JSON form is in script_json.cpp.
#include "host/script_literal.h"

#include <cstdio>

#include "unicode/unicode.h"

namespace host {
namespace {

bool needs_code_point_escape(char32_t cp) {
  if (cp == U' ') return false;
  std::string_view category = velmo::unicode::general_category(cp);
  for (std::string_view c : {"Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp", "Zs"}) {
    if (category == c) return true;
  }
  return velmo::unicode::is_grapheme_extend(cp);
}

void append_code_point_escape(std::string& out, char32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(cp));
  out += buf;
}

}  // namespace

std::string quote_script_string(std::string_view value) {
  const std::u32string cps = velmo::unicode::decode_utf8_replacing(value);
  std::string out = "\"";
  for (std::size_t i = 0; i < cps.size(); ++i) {
    const char32_t cp = cps[i];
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
      velmo::unicode::append_utf8(out, cp);
    }
  }
  out += '"';
  return out;
}

}  // namespace host
