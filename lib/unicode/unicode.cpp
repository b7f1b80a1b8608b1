/*
 * Decodes, validates and encodes UTF-8 by hand, and leaves character properties and case mapping
 * to ICU. Validation, strict decoding and trimming share one scalar reader, and they stop at the
 * first ill-formed sequence it reports. The replacing decoder keeps its own state instead, since
 * it has to go on after an error and settle how many bytes one U+FFFD stands for. No state
 * survives between calls.
 */
#include "unicode/unicode.h"

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/utypes.h>

#include <memory>

#include "glib/owned.h"

namespace velmo::unicode {
namespace {

// Decodes one scalar at `i`; returns false on ill-formed UTF-8 (overlongs, surrogates, values
// past U+10FFFF, truncated or stray continuation bytes). Advances `i` past the sequence.
bool next_scalar(std::string_view s, std::size_t& i, char32_t& out) {
  // The caller must ensure `i < s.size()`; only the bytes after the lead are bounds-checked below.
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    out = b0;
    ++i;
    return true;
  }
  int len;
  char32_t cp;
  char32_t min;
  // 0xC0 and 0xC1 could begin nothing but overlong forms, and 0xF5 upwards would exceed U+10FFFF,
  // so they are refused as lead bytes along with stray continuation bytes.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return false;
  }
  // Guards the `s[i + k]` reads. Subtracting from the size cannot wrap, because `i` is below it.
  if (s.size() - i < static_cast<std::size_t>(len)) return false;
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (b & 0x3F);
  }
  // E0 80 80 decodes to 0, below the three-byte minimum of 0x800, so it is overlong; ED A0 80
  // decodes to 0xD800, a surrogate. `out` and `i` are written after this check, so a failed call
  // leaves both unchanged.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  out = cp;
  i += len;
  return true;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  char32_t cp;
  while (i < bytes.size()) {
    if (!next_scalar(bytes, i, cp)) return false;
  }
  return true;
}

std::optional<std::vector<char32_t>> decode_utf8(std::string_view bytes) {
  std::vector<char32_t> out;
  // A scalar takes at least one byte, so the byte count is an upper bound and the vector does not
  // regrow.
  out.reserve(bytes.size());
  std::size_t i = 0;
  char32_t cp;
  while (i < bytes.size()) {
    if (!next_scalar(bytes, i, cp)) return std::nullopt;
    out.push_back(cp);
  }
  return out;
}

std::u32string decode_utf8_replacing(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  int needed = 0, seen = 0;
  char32_t cp = 0;
  // The range allowed for the next continuation byte. Some lead bytes narrow it: E0 and F0 raise
  // the lower bound to exclude overlongs, ED lowers the upper one to exclude surrogates, and F4 to
  // stay within U+10FFFF.
  unsigned lower = 0x80, upper = 0xBF;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (needed == 0) {
      if (b <= 0x7F) {
        out += b;
      } else if (b >= 0xC2 && b <= 0xDF) {
        needed = 1, cp = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        if (b == 0xE0) lower = 0xA0;
        if (b == 0xED) upper = 0x9F;
        needed = 2, cp = b & 0x0F;
      } else if (b >= 0xF0 && b <= 0xF4) {
        if (b == 0xF0) lower = 0x90;
        if (b == 0xF4) upper = 0x8F;
        needed = 3, cp = b & 0x07;
      } else {
        out += U'\uFFFD';
      }
      continue;
    }
    // For E2 82 41, the 41 falls outside the range: one U+FFFD covers E2 82, then 41 is read again
    // as "A". Stepping back cannot underflow, since a pending sequence means an earlier byte was
    // consumed.
    if (b < lower || b > upper) {
      needed = seen = 0, cp = 0, lower = 0x80, upper = 0xBF;
      out += U'\uFFFD';
      --i;  // the byte starts over as a lead byte
      continue;
    }
    // The narrowed range applies to the first continuation byte alone.
    lower = 0x80, upper = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
    if (++seen == needed) {
      out += cp;
      needed = seen = 0, cp = 0;
    }
  }
  // Input that ends inside a sequence yields a single U+FFFD, however many of its bytes were
  // present.
  if (needed != 0) out += U'\uFFFD';
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    if (cp >= 0xD800 && cp <= 0xDFFF) return;
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp <= 0x10FFFF) {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool is_white_space(char32_t cp) {
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_WHITE_SPACE) != 0;
}

std::string_view trim_white_space(std::string_view utf8) {
  // Leading: decode forwards until the first non-space scalar.
  std::size_t begin = 0;
  while (begin < utf8.size()) {
    std::size_t next = begin;
    char32_t cp;
    // Ill-formed bytes end the trimming as a non-space character would, so they stay in the
    // result.
    if (!next_scalar(utf8, next, cp) || !is_white_space(cp)) break;
    begin = next;
  }
  // Trailing: step back over continuation bytes to each scalar's start.
  std::size_t end = utf8.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80) --start;
    std::size_t next = start;
    char32_t cp;
    // With a space followed by a stray 0x80, the walk back lands on the space, but decoding it
    // ends one byte before `end`; `next != end` catches this and keeps both bytes.
    if (!next_scalar(utf8, next, cp) || next != end || !is_white_space(cp)) break;
    end = start;
  }
  // A view into the caller's buffer, empty when everything was white space.
  return utf8.substr(begin, end - begin);
}

std::string to_lower(std::string_view utf8) {
  if (utf8.empty()) return {};
  UErrorCode status = U_ZERO_ERROR;
  vx::glib::CPtr<UCaseMap, ucasemap_close> map(ucasemap_open("", 0, &status));
  if (U_FAILURE(status)) return std::string(utf8);
  std::string out(utf8.size() + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    status = U_ZERO_ERROR;
    const int32_t n = ucasemap_utf8ToLower(map.get(), out.data(), static_cast<int32_t>(out.size()),
                                           utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    // On overflow ICU returns the length it needs, so the second attempt runs with a buffer of
    // that size.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(n), '\0');
      continue;
    }
    if (U_FAILURE(status)) return std::string(utf8);
    out.resize(static_cast<std::size_t>(n));
    return out;
  }
  return std::string(utf8);
}

std::string_view general_category(char32_t cp) {
  const auto category = static_cast<int32_t>(u_charType(static_cast<UChar32>(cp)));
  const char* name =
      u_getPropertyValueName(UCHAR_GENERAL_CATEGORY, category, U_SHORT_PROPERTY_NAME);
  return name ? std::string_view(name) : std::string_view("Cn");
}

bool is_grapheme_extend(char32_t cp) {
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_GRAPHEME_EXTEND) != 0;
}

}  // namespace velmo::unicode
