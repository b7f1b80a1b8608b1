// The updater's base64 decoder against a plain reference that follows the same rules one byte at
// a time: the standard alphabet, tab, line feed, carriage return and space skipped anywhere, the
// first "=" ending the text, any other byte refusing the whole chunk, leftover bits dropped.
#include <optional>
#include <vector>

#include "fuzz_check.h"
#include "main/update/base64.h"

namespace {

std::optional<std::vector<std::uint8_t>> reference_decode(std::string_view text) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::uint8_t> out;
  unsigned bits = 0;
  int pending = 0;
  for (char c : text) {
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ') continue;
    if (c == '=') break;
    const std::size_t value = kAlphabet.find(c);
    if (value == std::string_view::npos) return std::nullopt;
    bits = (bits << 6) | static_cast<unsigned>(value);
    pending += 6;
    if (pending >= 8) {
      pending -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> pending));
      bits &= (1u << pending) - 1;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  const auto ours = velmo::update::decode_base64(text);
  const auto reference = reference_decode(text);
  FUZZ_CHECK(ours.has_value() == reference.has_value(),
             "\"" + fuzz::escaped(text) + "\": the decoder " + (ours ? "accepts" : "refuses") +
                 " it, the reference " + (reference ? "accepts" : "refuses") + " it");
  if (!ours) return 0;
  FUZZ_CHECK(*ours == *reference, "\"" + fuzz::escaped(text) +
                                      "\": " + std::to_string(ours->size()) +
                                      " bytes, the reference " + std::to_string(reference->size()) +
                                      " bytes (or other bytes)");
  return 0;
}
