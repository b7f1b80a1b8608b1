#include "shared-signin/src/record_reader.h"

#include <bitset>
#include <limits>

#include <nlohmann/json.hpp>

#include "shared-signin/src/record.h"

namespace velmo::signin::detail {
namespace {

using nlohmann::json;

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

// Sees every token of the text. Depth 1 holds the record's own members (object form) or
// elements (array form); anything deeper belongs to a skipped member and is only counted.
class RecordSax {
 public:
  RawRecord record;
  std::string why;
  bool finished = false;

  bool null() { return scalar("null"); }
  bool boolean(bool) { return scalar("boolean"); }
  bool number_integer(json::number_integer_t n) {
    if (depth_ != 1) return top_level_scalar("integer");
    int f = current_field();
    if (f == kTooMany) return too_many();
    if (f == kUnknown) return true;
    // The lexer hands out signed integers only for texts with a minus sign.
    if (f == kUpdatedAt) return take_updated_at(n);
    return fail(std::string("invalid value: negative integer for ") + field_name(f));
  }
  bool number_unsigned(json::number_unsigned_t n) {
    if (depth_ != 1) return top_level_scalar("integer");
    int f = current_field();
    if (f == kTooMany) return too_many();
    if (f == kUnknown) return true;
    if (f == kV) {
      if (n > std::numeric_limits<std::uint8_t>::max()) return fail("v out of range for u8");
      record.v = static_cast<std::uint8_t>(n);
      return mark(kV);
    }
    if (f == kUpdatedAt) {
      if (n > static_cast<json::number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
        return fail("updated_at out of range for i64");
      }
      return take_updated_at(static_cast<std::int64_t>(n));
    }
    return wrong_type(f, "integer");
  }
  bool number_float(json::number_float_t, const std::string&) { return scalar("floating point"); }
  bool string(std::string& s) {
    if (depth_ != 1) return top_level_scalar("string");
    int f = current_field();
    if (f == kTooMany) return too_many();
    if (f == kUnknown) return true;
    if (f == kUserId || f == kToken) {
      (f == kUserId ? record.user_id : record.refresh_token) = std::move(s);
      return mark(f);
    }
    return wrong_type(f, "string");
  }
  bool binary(json::binary_t&) { return fail("binary value"); }

  bool start_object(std::size_t) { return open(/*object=*/true); }
  bool start_array(std::size_t) { return open(/*object=*/false); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(std::string& k) {
    if (depth_ != 1) return true;
    member_ = field_of_key(k);
    if (member_ != kUnknown && seen_.test(member_)) {
      return fail(std::string("duplicate field `") + field_name(member_) + "`");
    }
    return true;
  }

  bool parse_error(std::size_t position, const std::string& token,
                   const nlohmann::detail::exception& e) {
    // The lexer turns every number into a value and gives up on one beyond the range of a
    // double; such a number is still valid JSON. Its place is noted so that it can be retried.
    if (e.id == kNumberOverflow && position >= token.size()) {
      overflow_at = position - token.size();
      overflow_len = token.size();
    }
    if (why.empty()) why = e.what();
    return false;
  }

  static constexpr int kNumberOverflow = 406;
  std::size_t overflow_at = std::string::npos;
  std::size_t overflow_len = 0;

 private:
  bool fail(std::string message) {
    if (why.empty()) why = std::move(message);
    return false;
  }

  // Which record field the value at depth 1 fills: the last key (object form) or the position
  // (array form, where a fifth element is kTooMany).
  int current_field() {
    if (object_form_) return member_;
    int f = elements_++;
    return f < kUnknown ? f : kTooMany;
  }

  bool too_many() { return fail("trailing elements, expected " + describe_expected_record(true)); }

  bool mark(int f) {
    seen_.set(f);
    return true;
  }

  bool take_updated_at(std::int64_t n) {
    record.updated_at = n;
    return mark(kUpdatedAt);
  }

  bool wrong_type(int f, const char* what) {
    return fail(std::string("invalid type: ") + what + " for " + field_name(f));
  }

  bool top_level_scalar(const char* what) {
    // Depth 0: the whole text is a scalar. Deeper than 1: part of a skipped member.
    if (depth_ == 0)
      return fail(std::string("invalid type: ") + what + ", expected " +
                  describe_expected_record(false));
    return true;
  }

  bool scalar(const char* what) {
    if (depth_ != 1) return top_level_scalar(what);
    int f = current_field();
    if (f == kTooMany) return too_many();
    if (f == kUnknown) return true;
    return wrong_type(f, what);
  }

  bool open(bool object) {
    if (++depth_ > kMaxRecordDepth) return fail("recursion limit exceeded");
    if (depth_ == 1) {
      object_form_ = object;
      return true;
    }
    if (depth_ == 2) {
      int f = current_field();
      if (f == kTooMany) return too_many();
      if (f != kUnknown) return wrong_type(f, object ? "map" : "sequence");
    }
    return true;
  }

  bool close() {
    if (--depth_ > 0) return true;
    finished = true;
    if (object_form_) {
      for (int f : {kV, kUserId, kToken}) {
        if (!seen_.test(f)) return fail(std::string("missing field `") + field_name(f) + "`");
      }
      return true;
    }
    if (elements_ < 3) {
      return fail("invalid length " + std::to_string(elements_) + ", expected " +
                  describe_expected_record(true));
    }
    return true;
  }

  int depth_ = 0;
  bool object_form_ = true;
  int member_ = kUnknown;
  int elements_ = 0;  // array form: elements seen so far
  std::bitset<4> seen_;
};

bool hex4(std::string_view s, std::size_t at, unsigned& unit) {
  if (at + 4 > s.size()) return false;
  unit = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = s[i];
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

// JSON allows a \u escape of a lone UTF-16 surrogate (JavaScript writers produce them), which the
// lexer refuses. Such a string can never be one of the record's keys nor pass its byte rules, so
// the escape is read as U+FFFD: a skipped member holding one no longer spoils the record, and no
// other text changes meaning. Only \u escapes inside strings are touched; nullopt: none found.
std::optional<std::string> without_lone_surrogates(std::string_view text) {
  std::string out;
  std::size_t copied = 0;  // text[copied, i) is still to be appended to out
  bool in_string = false;
  bool changed = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      in_string = !in_string;
      continue;
    }
    if (!in_string || c != '\\') continue;
    unsigned unit = 0;
    if (i + 1 < text.size() && text[i + 1] == 'u' && hex4(text, i + 2, unit) && unit >= 0xD800 &&
        unit <= 0xDFFF) {
      unsigned low = 0;
      if (unit <= 0xDBFF && text.substr(i + 6, 2) == "\\u" && hex4(text, i + 8, low) &&
          low >= 0xDC00 && low <= 0xDFFF) {
        i += 11;  // a proper pair
        continue;
      }
      out.append(text.substr(copied, i - copied));
      out += "\\uFFFD";
      copied = i + 6;
      changed = true;
      i += 5;
      continue;
    }
    ++i;  // the escaped character, which may be a quote or a backslash
  }
  if (!changed) return std::nullopt;
  out.append(text.substr(copied));
  return out;
}

}  // namespace

std::optional<RawRecord> read_record_text(std::string_view text, std::string* why) {
  // The JSON lexer takes a NUL byte for the end of the text and ignores what follows it. A NUL is
  // neither white space nor allowed raw in a string, so no record text holds one.
  if (text.find('\0') != std::string_view::npos) {
    if (why) *why = "unexpected NUL byte";
    return std::nullopt;
  }
  // The JSON lexer would skip a byte-order mark; the record's text form has none.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    if (why) *why = "unexpected byte-order mark";
    return std::nullopt;
  }
  std::string retry;  // the text with out-of-range numbers replaced, made only when needed
  std::string repaired;
  std::string_view current = text;
  if (auto r = without_lone_surrogates(text)) {
    repaired = std::move(*r);
    current = repaired;
  }
  for (;;) {
    RecordSax sax;
    bool ok = json::sax_parse(current.begin(), current.end(), &sax, json::input_format_t::json,
                              /*strict=*/true, /*ignore_comments=*/false);
    if (ok && sax.finished) return std::move(sax.record);
    if (sax.overflow_at != std::string::npos &&
        current.substr(sax.overflow_at, sax.overflow_len).find_first_not_of("+-.0123456789eE") ==
            std::string_view::npos) {
      // A fraction keeps what the number means to the record: invalid for v and updated_at,
      // skipped anywhere else.
      std::string next(current.substr(0, sax.overflow_at));
      next += "0.0";
      next += current.substr(sax.overflow_at + sax.overflow_len);
      retry = std::move(next);
      current = retry;
      continue;
    }
    if (why) *why = sax.why.empty() ? "invalid record text" : sax.why;
    return std::nullopt;
  }
}

}  // namespace velmo::signin::detail
