// Argument decoders (see host/args.h). Numbers follow the JSON parser's own kinds: an integer
// written without fraction or exponent is number_integer or number_unsigned, everything else
// (1.0, 1e3, integers beyond 64 bits) is number_float.
#include "host/args.h"

#include <cmath>
#include <limits>

namespace host::args {
namespace {

std::string_view kind_of(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "a number";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    default:
      return "an unsupported value";
  }
}

// What lookup found: the value, nothing (absent), or a failure that ends decoding.
struct Found {
  const Json* value = nullptr;     // null when absent
  std::string failure;             // non-empty: fail with this reason
  bool payload_is_object = false;  // for the wording of a missing required key
};

Found find(const Payload& payload, std::string_view key) {
  const Json* json = payload.json();
  if (!json) return {nullptr, "the payload is raw bytes, not a JSON object", false};
  if (!json->is_object()) return {nullptr, "", false};
  auto it = json->find(key);
  if (it == json->end()) return {nullptr, "", true};
  return {&*it, "", true};
}

vx::Err<std::string> fail(std::string_view command, std::string_view key, std::string_view reason) {
  return vx::err(error_text(command, key, reason));
}

vx::Err<std::string> wrong_type(std::string_view command, std::string_view key,
                                std::string_view expected, const Json& got) {
  std::string reason = "expected ";
  reason += expected;
  reason += ", got ";
  reason += kind_of(got);
  return fail(command, key, reason);
}

// Lookup for a required key: present and not absent.
vx::Result<const Json*> lookup_required(std::string_view command, const Payload& payload,
                                        std::string_view key) {
  Found f = find(payload, key);
  if (!f.failure.empty()) return fail(command, key, f.failure);
  if (!f.value) {
    return fail(command, key,
                f.payload_is_object ? "missing required key"
                                    : "missing required key (the payload is not a JSON object)");
  }
  return f.value;
}

// Lookup for an optional key: nullptr when absent or null.
vx::Result<const Json*> lookup_optional(std::string_view command, const Payload& payload,
                                        std::string_view key) {
  Found f = find(payload, key);
  if (!f.failure.empty()) return fail(command, key, f.failure);
  if (!f.value || f.value->is_null()) return static_cast<const Json*>(nullptr);
  return f.value;
}

// An optional key of type T: absent or null gives none; a value that `is_kind` accepts (any
// value when it is null) gives that value; anything else fails.
template <class T>
vx::Result<std::optional<T>> decode_optional(std::string_view command, const Payload& payload,
                                             std::string_view key, std::string_view expected,
                                             bool (Json::*is_kind)() const noexcept) {
  auto v = lookup_optional(command, payload, key);
  if (!v) return vx::err(std::move(v).error());
  if (!*v) return std::optional<T>();
  if (is_kind && !((**v).*is_kind)()) return wrong_type(command, key, expected, **v);
  return std::optional<T>((*v)->template get<T>());
}

}  // namespace

std::string error_text(std::string_view command, std::string_view key, std::string_view reason) {
  std::string text = "invalid argument `";
  text += key;
  text += "` of command `";
  text += command;
  text += "`: ";
  text += reason;
  return text;
}

vx::Result<std::string> required_string(std::string_view command, const Payload& payload,
                                        std::string_view key) {
  auto v = lookup_required(command, payload, key);
  if (!v) return vx::err(std::move(v).error());
  if (!(*v)->is_string()) return wrong_type(command, key, "a string", **v);
  return (*v)->get<std::string>();
}

vx::Result<std::vector<std::string>> required_string_array(std::string_view command,
                                                           const Payload& payload,
                                                           std::string_view key) {
  auto v = lookup_required(command, payload, key);
  if (!v) return vx::err(std::move(v).error());
  const Json& j = **v;
  if (!j.is_array()) return wrong_type(command, key, "an array of strings", j);
  std::vector<std::string> out;
  for (const Json& e : j) {
    if (!e.is_string()) {
      return fail(command, key,
                  "expected an array of strings, got an array with " + std::string(kind_of(e)));
    }
    out.push_back(e.get<std::string>());
  }
  return out;
}

vx::Result<std::optional<std::string>> optional_string(std::string_view command,
                                                       const Payload& payload,
                                                       std::string_view key) {
  return decode_optional<std::string>(command, payload, key, "a string", &Json::is_string);
}

vx::Result<std::optional<double>> optional_number(std::string_view command, const Payload& payload,
                                                  std::string_view key) {
  return decode_optional<double>(command, payload, key, "a number", &Json::is_number);
}

vx::Result<float> rate(std::string_view command, const Payload& payload, std::string_view key) {
  auto n = optional_number(command, payload, key);
  if (!n) return vx::err(std::move(n).error());
  if (!*n) return 1.0f;
  const double d = **n;
  // Out of float range the conversion is undefined; the nearest float there is infinity.
  if (std::fabs(d) > std::numeric_limits<float>::max()) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    return d > 0 ? inf : -inf;
  }
  return static_cast<float>(d);
}

vx::Result<std::optional<std::uint64_t>> optional_unsigned(std::string_view command,
                                                           const Payload& payload,
                                                           std::string_view key) {
  auto v = lookup_optional(command, payload, key);
  if (!v) return vx::err(std::move(v).error());
  if (!*v) return std::optional<std::uint64_t>();
  const Json& j = **v;
  if (j.is_number_unsigned()) return std::optional<std::uint64_t>(j.get<std::uint64_t>());
  if (j.is_number_integer()) {
    const std::int64_t i = j.get<std::int64_t>();
    if (i < 0) return fail(command, key, "expected an unsigned integer, got a negative number");
    return std::optional<std::uint64_t>(static_cast<std::uint64_t>(i));
  }
  if (j.is_number_float()) {
    return fail(command, key,
                "expected an integer from 0 to 18446744073709551615 written without fraction or "
                "exponent");
  }
  return wrong_type(command, key, "an unsigned integer", j);
}

vx::Result<std::optional<bool>> optional_bool(std::string_view command, const Payload& payload,
                                              std::string_view key) {
  return decode_optional<bool>(command, payload, key, "a boolean", &Json::is_boolean);
}

vx::Result<std::optional<Json>> optional_value(std::string_view command, const Payload& payload,
                                               std::string_view key) {
  return decode_optional<Json>(command, payload, key, "", nullptr);
}

}  // namespace host::args
