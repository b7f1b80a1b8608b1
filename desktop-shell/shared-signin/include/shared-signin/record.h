// The shared sign-in record: the account id and refresh token that all of the platform's desktop
// apps of one user share, and its text form. The text form is read and written by the other apps
// too, so its layout and rules never change without them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::signin {

inline constexpr std::uint8_t RECORD_VERSION = 1;

// Milliseconds since the Unix epoch on the wall clock; 0 when the clock lies before the epoch.
std::int64_t now_ms();

// The byte rules of the two texts (ASCII only; lengths in bytes).
bool valid_user_id(std::string_view user_id);      // 1..64 of A-Z a-z 0-9 - _
bool valid_refresh_token(std::string_view token);  // 16..4096 bytes passing valid_token_chars
bool valid_token_chars(std::string_view token);    // A-Z a-z 0-9 + - . / = _ ~

// Always satisfies the rules above with v == RECORD_VERSION: both ways of getting one check them.
class SharedRecord {
 public:
  // No record when either text breaks its rule; updated_at is now_ms().
  static std::optional<SharedRecord> create(std::string_view user_id,
                                            std::string_view refresh_token);
  // Reads a stored text strictly; anything the reader does not accept, or a record that breaks
  // the rules, is no record. The reason is dropped on purpose: an unusable item is "no record".
  static std::optional<SharedRecord> parse(std::string_view text);

  // {"v":1,"user_id":"…","refresh_token":"…","updated_at":N}, no white space, in this order.
  std::string to_json() const;

  std::uint8_t v() const { return v_; }
  const std::string& user_id() const { return user_id_; }
  const std::string& refresh_token() const { return refresh_token_; }
  std::int64_t updated_at() const { return updated_at_; }

 private:
  SharedRecord(std::string user_id, std::string refresh_token, std::int64_t updated_at)
      : user_id_(std::move(user_id)),
        refresh_token_(std::move(refresh_token)),
        updated_at_(updated_at) {}

  std::uint8_t v_ = RECORD_VERSION;
  std::string user_id_;
  std::string refresh_token_;
  std::int64_t updated_at_ = 0;
};

// What the reader calls the value it expects, for its own (discarded) messages.
std::string describe_expected_record(bool too_short_array);

}  // namespace velmo::signin
