#include "script_json.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace host::detail {

namespace {

template <class J>
std::string to_script_json_impl(const J& value) {
  std::string ascii;
  try {
    ascii = value.dump(-1, ' ', /*ensure_ascii=*/true, J::error_handler_t::replace);
  } catch (...) {
    return "null";  // only allocation failure can get here
  }
  // dump() escapes control characters and non-ASCII; '<', '>' and '&' only appear inside
  // strings (JSON syntax has none of them), where \u escapes keep their meaning.
  auto special = [](char c) { return c == '<' || c == '>' || c == '&'; };
  std::size_t first = 0;
  while (first < ascii.size() && !special(ascii[first])) ++first;
  if (first == ascii.size()) return ascii;  // the common case: nothing to replace
  std::string out;
  out.reserve(ascii.size());
  out.append(ascii, 0, first);
  for (char c : std::string_view(ascii).substr(first)) {
    switch (c) {
      case '<':
        out += "\\u003c";
        break;
      case '>':
        out += "\\u003e";
        break;
      case '&':
        out += "\\u0026";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::string to_script_json(const nlohmann::json& value) {
  return to_script_json_impl(value);
}
std::string to_script_json(const nlohmann::ordered_json& value) {
  return to_script_json_impl(value);
}

namespace {

// Deeply nested values would exhaust the stack of the recursive serialiser later on; JSON from a
// page has no business nesting deeper than this.
constexpr int kMaxDepth = 256;

// String bytes that stand for themselves: printable ASCII (DEL included) but the quote and the
// backslash.
constexpr std::array<bool, 256> make_plain_table() {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x80; ++c) t[c] = c != '"' && c != '\\';
  return t;
}
constexpr std::array<bool, 256> kPlain = make_plain_table();

// The first byte at or after `p` that is not plain, or `end`; eight bytes at a time while none is.
const char* skip_plain(const char* p, const char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHigh = 0x8080808080808080;
  auto has_zero = [](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
  while (end - p >= 8) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    // A byte of 0x80 or more, below 0x20 (exact for the high bytes excluded), a quote, a backslash.
    if ((x & kHigh) || ((x - 0x20 * kOnes) & ~x & kHigh) || has_zero(x ^ ('"' * kOnes)) ||
        has_zero(x ^ ('\\' * kOnes))) {
      break;
    }
    p += 8;
  }
  while (p != end && kPlain[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

// The value of the four hex digits at `s`, or -1 when they are not four hex digits.
int hex4(const char* s) {
  int value = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = s[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return -1;
    value = value * 16 + digit;
  }
  return value;
}

bool is_high_surrogate(int unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(int unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// JSON.stringify writes half of a surrogate pair that stands alone (a page's text cut in the
// middle of a pair, say) as a \u escape, which nlohmann refuses. In `token`, a whole string token
// with its quotes, every such escape becomes \ufffd in `out`; false (and `out` untouched) when
// there is none. Other escapes stay as they are, for nlohmann to judge.
bool mend_lone_surrogates(std::string_view token, std::string& out) {
  const std::size_t n = token.size();
  bool mended = false;
  std::size_t copied = 0;  // once mended: the token bytes before this are in `out`
  std::size_t i = 0;
  while (i < n) {
    if (token[i] != '\\') {
      ++i;
      continue;
    }
    const int unit = i + 6 <= n && token[i + 1] == 'u' ? hex4(token.data() + i + 2) : -1;
    if (!is_high_surrogate(unit) && !is_low_surrogate(unit)) {
      i += 2;  // a backslash and the byte it escapes (the hex digits of \uXXXX are plain)
      continue;
    }
    if (is_high_surrogate(unit) && i + 12 <= n && token[i + 6] == '\\' && token[i + 7] == 'u' &&
        is_low_surrogate(hex4(token.data() + i + 8))) {
      i += 12;  // a whole pair
      continue;
    }
    if (!mended) out.clear();
    mended = true;
    out.append(token, copied, i - copied);
    out += "\\ufffd";
    i += 6;
    copied = i;
  }
  if (mended) out.append(token, copied);
  return mended;
}

// One pass over the text: checks the grammar and the nesting limit and builds the value. Large
// payloads are mostly long strings of plain ASCII (base64 text), which are copied in one go; a
// string with escapes or other bytes and every number go to nlohmann's parser as a token of their
// own, so their values and the rules for them (UTF-8, escapes, number types and ranges) stay
// nlohmann's. Accepts what nlohmann::json::parse accepts (a leading UTF-8 byte order mark
// included) within the limit, with two differences that make it take every text JSON.stringify
// writes and nothing after it: a lone surrogate escape reads as U+FFFD, and any byte after the
// value, a NUL byte included, is refused.
class Parser {
 public:
  explicit Parser(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool document(nlohmann::json& out) {
    if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
    if (!value(out, 0)) return false;
    skip_blanks();
    // Anything after the value is refused, a NUL byte too (nlohmann would stop reading there).
    return p_ == end_;
  }

 private:
  void skip_blanks() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool value(nlohmann::json& out, int depth) {
    skip_blanks();
    if (p_ == end_) return false;
    switch (*p_) {
      case '{':
        return object(out, depth + 1);
      case '[':
        return array(out, depth + 1);
      case '"': {
        std::string text;
        if (!string(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't':
        out = true;
        return literal("true");
      case 'f':
        out = false;
        return literal("false");
      case 'n':
        out = nullptr;
        return literal("null");
      default:
        return number(out);
    }
  }

  bool object(nlohmann::json& out, int depth) {
    if (depth > kMaxDepth) return false;
    ++p_;
    out = nlohmann::json::object();
    auto& members = *out.get_ptr<nlohmann::json::object_t*>();
    skip_blanks();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    for (;;) {
      skip_blanks();
      std::string key;
      if (p_ == end_ || *p_ != '"' || !string(key)) return false;
      skip_blanks();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      nlohmann::json member;
      if (!value(member, depth)) return false;
      members[std::move(key)] = std::move(member);  // a repeated key: the last one counts
      skip_blanks();
      if (p_ == end_) return false;
      if (*p_ == '}') {
        ++p_;
        return true;
      }
      if (*p_++ != ',') return false;
    }
  }

  bool array(nlohmann::json& out, int depth) {
    if (depth > kMaxDepth) return false;
    ++p_;
    out = nlohmann::json::array();
    auto& items = *out.get_ptr<nlohmann::json::array_t*>();
    skip_blanks();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      return true;
    }
    for (;;) {
      items.emplace_back();
      if (!value(items.back(), depth)) return false;
      skip_blanks();
      if (p_ == end_) return false;
      if (*p_ == ']') {
        ++p_;
        return true;
      }
      if (*p_++ != ',') return false;
    }
  }

  // At the opening quote.
  bool string(std::string& out) {
    const char* q = skip_plain(p_ + 1, end_);
    if (q != end_ && *q == '"') {
      out.assign(p_ + 1, q);
      p_ = q + 1;
      return true;
    }
    // The token ends at the first quote that no backslash escapes.
    for (; q != end_ && *q != '"'; ++q) {
      if (*q == '\\' && ++q == end_) return false;
    }
    if (q == end_) return false;
    std::string_view source(p_, q + 1 - p_);
    std::string mended;
    if (mend_lone_surrogates(source, mended)) source = mended;
    nlohmann::json token =
        nlohmann::json::parse(source.begin(), source.end(), nullptr, /*allow_exceptions=*/false);
    auto* text = token.get_ptr<std::string*>();
    if (!text) return false;
    out = std::move(*text);
    p_ = q + 1;
    return true;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::memcmp(p_, word.data(), word.size()) != 0) {
      return false;
    }
    p_ += word.size();
    return true;
  }

  bool number(nlohmann::json& out) {
    const char* start = p_;
    while (p_ != end_ && ((*p_ >= '0' && *p_ <= '9') || *p_ == '-' || *p_ == '+' || *p_ == '.' ||
                          *p_ == 'e' || *p_ == 'E')) {
      ++p_;
    }
    if (p_ == start) return false;
    out = nlohmann::json::parse(start, p_, nullptr, /*allow_exceptions=*/false);
    return out.is_number();
  }

  const char* p_;
  const char* end_;
};

}  // namespace

nlohmann::json parse_json(std::string_view text) {
  nlohmann::json out;
  if (!Parser(text).document(out)) return nlohmann::json(nlohmann::json::value_t::discarded);
  return out;
}

}  // namespace host::detail

namespace host {

std::string js_string_literal(std::string_view text) {
  return detail::to_script_json(nlohmann::json(std::string(text)));
}

}  // namespace host
