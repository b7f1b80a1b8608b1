#include "script_json.h"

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
  std::string out;
  out.reserve(ascii.size());
  for (char c : ascii) {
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

std::string js_string_literal(std::string_view text) {
  return to_script_json(nlohmann::json(std::string(text)));
}

namespace {

// Deeply nested values would exhaust the stack of the recursive serialiser later on; JSON from a
// page has no business nesting deeper than this.
constexpr int kMaxDepth = 256;

bool nesting_within_limit(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

}  // namespace

nlohmann::json parse_json(std::string_view text) {
  if (!nesting_within_limit(text)) return nlohmann::json(nlohmann::json::value_t::discarded);
  return nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}

}  // namespace host::detail
