// The host's reader of command payloads against nlohmann-json: both accept the same texts, and
// read the same value from them. Inputs where the two differ on purpose are only run, not
// compared: nesting deeper than the host's limit, a NUL byte anywhere, and \u escapes of lone
// UTF-16 surrogates.
#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "script_json.h"

namespace {

constexpr int kHostDepthLimit = 256;

// The deepest nesting of arrays and objects, brackets inside strings aside (exact for JSON text).
int depth_of(std::string_view text) {
  int depth = 0, deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

int hex_at(std::string_view text, std::size_t i) {
  if (i + 4 > text.size()) return -1;
  int v = 0;
  for (std::size_t k = i; k < i + 4; ++k) {
    const char c = text[k];
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// A \u escape of a surrogate that is not the high half of a proper pair, or a low half alone.
bool has_lone_surrogate_escape(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '\\') continue;
    if (text[i + 1] != 'u') {
      ++i;  // an escaped character, a backslash perhaps
      continue;
    }
    const int unit = hex_at(text, i + 2);
    if (unit < 0xD800 || unit > 0xDFFF) continue;
    if (unit > 0xDBFF) return true;
    const bool paired = i + 12 <= text.size() && text[i + 6] == '\\' && text[i + 7] == 'u' &&
                        hex_at(text, i + 8) >= 0xDC00 && hex_at(text, i + 8) <= 0xDFFF;
    if (!paired) return true;
    i += 11;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  const nlohmann::json ours = host::detail::parse_json(text);
  if (text.find('\0') != std::string_view::npos || has_lone_surrogate_escape(text) ||
      depth_of(text) > kHostDepthLimit) {
    return 0;
  }
  const nlohmann::json reference = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  FUZZ_CHECK(ours.is_discarded() == reference.is_discarded(),
             "\"" + fuzz::escaped(text) + "\": the host " +
                 (ours.is_discarded() ? "refuses" : "accepts") + " it, nlohmann-json " +
                 (reference.is_discarded() ? "refuses" : "accepts") + " it");
  if (ours.is_discarded()) return 0;
  FUZZ_CHECK(ours == reference, "\"" + fuzz::escaped(text) + "\": the host reads " + ours.dump() +
                                    ", nlohmann-json " + reference.dump());
  return 0;
}
