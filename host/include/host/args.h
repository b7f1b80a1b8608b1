// Decoders for the keyed arguments of a page command.
//
// A key is looked up by its exact name when the payload is a JSON object; any other JSON payload
// has no keys (required keys are missing, optional ones absent); a raw-bytes payload fails every
// keyed argument. A failure carries the host's argument-error text, which names the command, the
// key and the reason, ready to be the page's rejection:
//     invalid argument `rate` of command `tts_speak`: expected a number, got a string
// Decode the keys in the command's order and stop at the first failure; a Reader (below) does
// this for a command body.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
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

// Reads a command's inputs in the command's order and keeps the first failure: once a read has
// failed, later reads are skipped (they give an empty value and look at nothing), so the body
// checks once, after its last read, and rejects with the first failure's text.
//
//   host::args::Reader in(request);
//   auto op = in.required_string("op");
//   auto width = in.optional_number("width");
//   if (!in) return request.answer.reject(in.error());
//
// Inputs that are not payload keys (the calling window, a check of a key's value) join the order
// through take() (an input already got) or read() (one still to get). One reader per body, on the
// body's thread.
class Reader {
 public:
  explicit Reader(const Request& request) : request_(request) {}
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // The result's value; an empty value when it or an earlier read has failed.
  template <class T>
  T take(vx::Result<T> result) {
    if (failed_) return T{};
    if (!result) {
      failed_ = true;
      error_ = std::move(result).error();
      return T{};
    }
    return std::move(result).value();
  }

  // Calls `get` (which returns a vx::Result) only while nothing has failed, then as take().
  template <class Get>
  auto read(Get&& get) -> std::remove_cvref_t<decltype(*get())> {
    using T = std::remove_cvref_t<decltype(*get())>;
    if (failed_) return T{};
    return take<T>(std::forward<Get>(get)());
  }

  std::string required_string(std::string_view key) {
    return read([&] { return args::required_string(request_, key); });
  }
  std::optional<std::string> optional_string(std::string_view key) {
    return read([&] { return args::optional_string(request_, key); });
  }
  std::optional<double> optional_number(std::string_view key) {
    return read([&] { return args::optional_number(request_, key); });
  }
  float rate(std::string_view key = "rate") {
    return read([&] { return args::rate(request_, key); });
  }
  std::optional<std::uint64_t> optional_unsigned(std::string_view key) {
    return read([&] { return args::optional_unsigned(request_, key); });
  }
  std::vector<std::string> required_string_array(std::string_view key) {
    return read([&] { return args::required_string_array(request_, key); });
  }
  std::optional<bool> optional_bool(std::string_view key) {
    return read([&] { return args::optional_bool(request_, key); });
  }
  std::optional<Json> optional_value(std::string_view key) {
    return read([&] { return args::optional_value(request_, key); });
  }

  // True while no read has failed.
  explicit operator bool() const { return !failed_; }
  // The first failure's text ("" while none).
  const std::string& error() const { return error_; }

 private:
  const Request& request_;
  bool failed_ = false;
  std::string error_;
};

}  // namespace host::args
