// Decoders for the keyed arguments of a page command.
//
// A key is looked up by its exact name when the payload is a JSON object; any other JSON payload
// has no keys (required keys are missing, optional ones absent); a raw-bytes payload fails every
// keyed argument. A failure carries the host's argument-error text, which names the command, the
// key and the reason, ready to be the page's rejection:
//     invalid argument `rate` of command `tts_speak`: expected a number, got a string
// Decode the keys in the command's order and stop at the first failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "host/request.h"

namespace host::args {

// The argument-error text for `key` of `command`.
std::string error_text(std::string_view command, std::string_view key, std::string_view reason);

// The key must be present and a JSON string.
vx::Result<std::string> required_string(std::string_view command, const Payload& payload,
                                        std::string_view key);
// Absent or null: none; a JSON string: that string; anything else fails.
vx::Result<std::optional<std::string>> optional_string(std::string_view command,
                                                       const Payload& payload,
                                                       std::string_view key);
// Absent or null: none; any JSON number (integer or not): that number as a 64-bit float.
vx::Result<std::optional<double>> optional_number(std::string_view command, const Payload& payload,
                                                  std::string_view key);
// A speech rate: absent or null gives 1.0; any JSON number, converted to a 32-bit float.
vx::Result<float> rate(std::string_view command, const Payload& payload, std::string_view key);
// Absent or null: none; a JSON integer 0..2^64-1 written without fraction or exponent.
vx::Result<std::optional<std::uint64_t>> optional_unsigned(std::string_view command,
                                                           const Payload& payload,
                                                           std::string_view key);
// The key must be present and an array whose elements are all JSON strings.
vx::Result<std::vector<std::string>> required_string_array(std::string_view command,
                                                           const Payload& payload,
                                                           std::string_view key);
// Absent or null: none; a JSON boolean: that value.
vx::Result<std::optional<bool>> optional_bool(std::string_view command, const Payload& payload,
                                              std::string_view key);
// Absent or null: none; any other JSON value, as it is (for a command that checks it itself).
vx::Result<std::optional<Json>> optional_value(std::string_view command, const Payload& payload,
                                               std::string_view key);

// The same, reading the command name and the payload from the request.
inline vx::Result<std::string> required_string(const Request& r, std::string_view key) {
  return required_string(r.command, r.payload, key);
}
inline vx::Result<std::optional<std::string>> optional_string(const Request& r,
                                                              std::string_view key) {
  return optional_string(r.command, r.payload, key);
}
inline vx::Result<std::optional<double>> optional_number(const Request& r, std::string_view key) {
  return optional_number(r.command, r.payload, key);
}
inline vx::Result<float> rate(const Request& r, std::string_view key = "rate") {
  return rate(r.command, r.payload, key);
}
inline vx::Result<std::optional<std::uint64_t>> optional_unsigned(const Request& r,
                                                                  std::string_view key) {
  return optional_unsigned(r.command, r.payload, key);
}
inline vx::Result<std::vector<std::string>> required_string_array(const Request& r,
                                                                  std::string_view key) {
  return required_string_array(r.command, r.payload, key);
}
inline vx::Result<std::optional<bool>> optional_bool(const Request& r, std::string_view key) {
  return optional_bool(r.command, r.payload, key);
}
inline vx::Result<std::optional<Json>> optional_value(const Request& r, std::string_view key) {
  return optional_value(r.command, r.payload, key);
}

}  // namespace host::args
