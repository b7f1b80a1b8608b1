#include "record_reader.h"

#include <bitset>
#include <limits>

#include "shared-signin/record.h"
#include "unicode/unicode.h"

namespace velmo::signin::detail {
namespace {

enum Field : int { kV = 0, kUserId = 1, kToken = 2, kUpdatedAt = 3, kUnknown = 4, kTooMany = 5 };

Field field_of_key(const std::string& key) {
  if (key == "v") return kV;
  if (key == "user_id") return kUserId;
  if (key == "refresh_token") return kToken;
  if (key == "updated_at") return kUpdatedAt;
  return kUnknown;
}

const char* field_name(int f) {
  static const char* const names[] = {"v", "user_id", "refresh_token", "updated_at"};
  return names[f];
}

// A JSON number as the record needs it. Only plain integers are ever values of the record; any
// other number is only checked for its grammar, never converted, so its size costs nothing more.
struct Number {
  bool integer = true;  // no fraction and no exponent
  bool negative = false;
  bool fits = true;  // the magnitude fits in 64 bits
  std::uint64_t magnitude = 0;
};

// One pass over the text, in time linear in its length: a strict JSON reader (RFC 8259: no
// comments, no trailing commas, nothing but white space after the value) that keeps the record's
// members and only checks everything else. Its messages name what it expected and where, never
// bytes of the text: a stored text carries a refresh token.
class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  std::optional<RawRecord> read(std::string* why) {
    if (!unicode::is_valid_utf8(s_)) {
      fail("text is not UTF-8");
    } else {
      skip_white_space();
      if (record()) {
        skip_white_space();
        if (i_ != s_.size()) syntax("nothing after the record");
      }
    }
    if (error_.empty()) return std::move(record_);
    if (why) *why = std::move(error_);
    return std::nullopt;
  }

 private:
  bool fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }
  bool syntax(const char* expected) {
    return fail(std::string("syntax error at byte ") + std::to_string(i_) + ": expected " +
                expected);
  }
  bool wrong_type(int f, const char* what) {
    return fail(std::string("invalid type: ") + what + " for " + field_name(f));
  }

  bool at_end() const { return i_ >= s_.size(); }
  char peek() const { return at_end() ? '\0' : s_[i_]; }
  bool eat(char c) {
    if (at_end() || s_[i_] != c) return false;
    ++i_;
    return true;
  }
  void skip_white_space() {
    while (!at_end() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) {
      ++i_;
    }
  }

  // What kind of value starts here, for messages.
  const char* kind() const {
    switch (peek()) {
      case '"':
        return "string";
      case '{':
        return "map";
      case '[':
        return "sequence";
      case 't':
      case 'f':
        return "boolean";
      case 'n':
        return "null";
      default:
        return starts_number() ? "number" : "value";
    }
  }
  bool starts_number() const { return peek() == '-' || (peek() >= '0' && peek() <= '9'); }

  // The whole text: the object or array form.
  bool record() {
    if (at_end()) return syntax("a value");
    if (peek() == '{') return record_object();
    if (peek() == '[') return record_array();
    const char* what = kind();
    if (!skip_value(1)) return false;
    return fail(std::string("invalid type: ") + what + ", expected " +
                describe_expected_record(false));
  }

  bool record_object() {
    ++i_;
    skip_white_space();
    if (!eat('}')) {
      for (;;) {
        skip_white_space();
        std::string key;
        if (peek() != '"') return syntax("a member name");
        if (!string(&key)) return false;
        skip_white_space();
        if (!eat(':')) return syntax("':'");
        skip_white_space();
        const Field f = field_of_key(key);
        if (f != kUnknown && seen_.test(f)) {
          return fail(std::string("duplicate field `") + field_name(f) + "`");
        }
        if (!(f == kUnknown ? skip_value(2) : field_value(f))) return false;
        skip_white_space();
        if (eat('}')) break;
        if (!eat(',')) return syntax("',' or '}'");
      }
    }
    for (int f : {kV, kUserId, kToken}) {
      if (!seen_.test(f)) return fail(std::string("missing field `") + field_name(f) + "`");
    }
    return true;
  }

  bool record_array() {
    ++i_;
    skip_white_space();
    int elements = 0;
    if (!eat(']')) {
      for (;;) {
        skip_white_space();
        if (elements == kUnknown) {
          return fail("trailing elements, expected " + describe_expected_record(true));
        }
        if (!field_value(static_cast<Field>(elements++))) return false;
        skip_white_space();
        if (eat(']')) break;
        if (!eat(',')) return syntax("',' or ']'");
      }
    }
    if (elements < 3) {
      return fail("invalid length " + std::to_string(elements) + ", expected " +
                  describe_expected_record(true));
    }
    return true;
  }

  // The value of one of the record's own members or elements.
  bool field_value(Field f) {
    if (at_end()) return syntax("a value");
    const char c = peek();
    if (c == '"') {
      if (f != kUserId && f != kToken) return wrong_type(f, "string");
      if (!string(f == kUserId ? &record_.user_id : &record_.refresh_token)) return false;
      seen_.set(f);
      return true;
    }
    if (starts_number()) {
      Number n;
      if (!number(&n)) return false;
      if (!n.integer || f == kUserId || f == kToken) {
        return wrong_type(f, n.integer ? "integer" : "floating point");
      }
      if (f == kV) {
        if (n.negative) return wrong_type(f, "negative integer");
        if (!n.fits || n.magnitude > std::numeric_limits<std::uint8_t>::max()) {
          return fail("v out of range for u8");
        }
        record_.v = static_cast<std::uint8_t>(n.magnitude);
      } else {
        const std::uint64_t max = std::numeric_limits<std::int64_t>::max();
        if (!n.fits || n.magnitude > max + (n.negative ? 1 : 0)) {
          return fail("updated_at out of range for i64");
        }
        record_.updated_at = n.negative ? static_cast<std::int64_t>(0 - n.magnitude)
                                        : static_cast<std::int64_t>(n.magnitude);
      }
      seen_.set(f);
      return true;
    }
    return wrong_type(f, kind());
  }

  // Checks one value whose containers, if any, begin at nesting level `depth`.
  bool skip_value(int depth) {
    if (at_end()) return syntax("a value");
    switch (peek()) {
      case '"':
        return string(nullptr);
      case '{':
      case '[':
        return skip_container(depth);
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default: {
        if (!starts_number()) return syntax("a value");
        Number n;
        return number(&n);
      }
    }
  }

  bool skip_container(int depth) {
    if (depth > kMaxRecordDepth) return fail("recursion limit exceeded");
    const bool object = s_[i_++] == '{';
    const char close = object ? '}' : ']';
    skip_white_space();
    if (eat(close)) return true;
    for (;;) {
      skip_white_space();
      if (object) {
        if (peek() != '"') return syntax("a member name");
        if (!string(nullptr)) return false;
        skip_white_space();
        if (!eat(':')) return syntax("':'");
        skip_white_space();
      }
      if (!skip_value(depth + 1)) return false;
      skip_white_space();
      if (eat(close)) return true;
      if (!eat(',')) return syntax(object ? "',' or '}'" : "',' or ']'");
    }
  }

  bool literal(std::string_view word) {
    if (s_.substr(i_, word.size()) != word) return syntax("a value");
    i_ += word.size();
    return true;
  }

  bool number(Number* n) {
    if (eat('-')) n->negative = true;
    if (eat('0')) {
      // a single zero
    } else if (peek() >= '1' && peek() <= '9') {
      while (!at_end() && peek() >= '0' && peek() <= '9') {
        const auto digit = static_cast<std::uint64_t>(s_[i_++] - '0');
        if (n->magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
          n->fits = false;
        } else if (n->fits) {
          n->magnitude = n->magnitude * 10 + digit;
        }
      }
    } else {
      return syntax("a digit");
    }
    if (eat('.')) {
      n->integer = false;
      if (!digits()) return syntax("a digit");
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      ++i_;
      n->integer = false;
      if (!eat('+')) eat('-');
      if (!digits()) return syntax("a digit");
    }
    return true;
  }

  bool digits() {
    const std::size_t from = i_;
    while (!at_end() && peek() >= '0' && peek() <= '9') ++i_;
    return i_ > from;
  }

  bool hex4(unsigned& unit) {
    if (s_.size() - i_ < 4) return false;
    unit = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[i_++];
      unit <<= 4;
      if (c >= '0' && c <= '9') {
        unit |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        unit |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        unit |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }

  // A string at the cursor, decoded into *out when given. The text is valid UTF-8 as a whole.
  // JSON allows a \u escape of a lone UTF-16 surrogate (JavaScript writers produce them); it is
  // read as U+FFFD. Such a string can never be one of the record's keys nor pass its byte rules,
  // so a skipped member holding one does not spoil the record.
  bool string(std::string* out) {
    ++i_;  // the opening quote
    for (;;) {
      const std::size_t run = i_;
      while (!at_end() && s_[i_] != '"' && s_[i_] != '\\' &&
             static_cast<unsigned char>(s_[i_]) >= 0x20) {
        ++i_;
      }
      if (out) out->append(s_.substr(run, i_ - run));
      if (at_end()) return syntax("'\"'");
      const char c = s_[i_];
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c != '\\') return syntax("an escaped control character");
      ++i_;
      const char e = peek();
      if (at_end()) return syntax("an escape");
      ++i_;
      char plain = 0;
      switch (e) {
        case '"':
        case '\\':
        case '/':
          plain = e;
          break;
        case 'b':
          plain = '\b';
          break;
        case 'f':
          plain = '\f';
          break;
        case 'n':
          plain = '\n';
          break;
        case 'r':
          plain = '\r';
          break;
        case 't':
          plain = '\t';
          break;
        case 'u': {
          unsigned unit = 0;
          if (!hex4(unit)) return syntax("four hexadecimal digits");
          char32_t cp = unit;
          if (unit >= 0xD800 && unit <= 0xDFFF) {
            cp = 0xFFFD;
            unsigned low = 0;
            if (unit <= 0xDBFF && s_.substr(i_, 2) == "\\u") {
              const std::size_t back = i_;
              i_ += 2;
              if (hex4(low) && low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
              } else {
                i_ = back;  // not a pair: the next escape is read on its own
              }
            }
          }
          if (out) unicode::append_utf8(*out, cp);
          continue;
        }
        default:
          return syntax("an escape");
      }
      if (out) out->push_back(plain);
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
  std::string error_;
  RawRecord record_;
  std::bitset<4> seen_;
};

}  // namespace

std::optional<RawRecord> read_record_text(std::string_view text, std::string* why) {
  return Reader(text).read(why);
}

}  // namespace velmo::signin::detail
