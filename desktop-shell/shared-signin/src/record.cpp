#include "shared-signin/record.h"

#include <time.h>

#include "record_reader.h"

namespace velmo::signin {
namespace {

bool is_ascii_alnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::int64_t now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  if (ts.tv_sec < 0) return 0;
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

bool valid_user_id(std::string_view user_id) {
  if (user_id.empty() || user_id.size() > 64) return false;
  for (unsigned char c : user_id) {
    if (!is_ascii_alnum(c) && c != '-' && c != '_') return false;
  }
  return true;
}

bool valid_token_chars(std::string_view token) {
  for (unsigned char c : token) {
    if (is_ascii_alnum(c)) continue;
    switch (c) {
      case '+':
      case '-':
      case '.':
      case '/':
      case '=':
      case '_':
      case '~':
        continue;
      default:
        return false;
    }
  }
  return true;
}

bool valid_refresh_token(std::string_view token) {
  return token.size() >= 16 && token.size() <= 4096 && valid_token_chars(token);
}

std::optional<SharedRecord> SharedRecord::create(std::string_view user_id,
                                                 std::string_view refresh_token) {
  if (!valid_user_id(user_id) || !valid_refresh_token(refresh_token)) return std::nullopt;
  return SharedRecord(std::string(user_id), std::string(refresh_token), now_ms());
}

std::optional<SharedRecord> SharedRecord::parse(std::string_view text) {
  auto raw = detail::read_record_text(text);
  if (!raw || raw->v != RECORD_VERSION || !valid_user_id(raw->user_id) ||
      !valid_refresh_token(raw->refresh_token)) {
    return std::nullopt;
  }
  return SharedRecord(std::move(raw->user_id), std::move(raw->refresh_token), raw->updated_at);
}

std::string SharedRecord::to_json() const {
  // The rules leave nothing in either text that JSON would escape, so both go in verbatim.
  std::string out;
  out.reserve(128);
  out += "{\"v\":";
  out += std::to_string(v_);
  out += ",\"user_id\":\"";
  out += user_id_;
  out += "\",\"refresh_token\":\"";
  out += refresh_token_;
  out += "\",\"updated_at\":";
  out += std::to_string(updated_at_);
  out += '}';
  return out;
}

std::string describe_expected_record(bool too_short_array) {
  return too_short_array ? "struct SharedRecord with 4 elements" : "struct SharedRecord";
}

}  // namespace velmo::signin
