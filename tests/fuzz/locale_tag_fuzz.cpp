// The Persian-language test. Property: a tag that passes is, after trimming, one of the five
// Persian codes (ASCII capitals folded) followed by nothing or by "-", ".", "@" or "_".
#include <algorithm>

#include "fuzz_check.h"
#include "shared-signin/locale_tag.h"
#include "unicode/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  if (!velmo::signin::is_persian_tag(text)) return 0;
  FUZZ_CHECK(velmo::unicode::is_valid_utf8(text), "\"" + fuzz::escaped(text) + "\"");
  const std::string_view trimmed = velmo::unicode::trim_white_space(text);
  bool named = false;
  for (std::string_view code : {"fa", "fas", "per", "pes", "prs"}) {
    if (trimmed.size() < code.size()) continue;
    const bool same = std::equal(code.begin(), code.end(), trimmed.begin(), [](char c, char t) {
      return c == (t >= 'A' && t <= 'Z' ? static_cast<char>(t - 'A' + 'a') : t);
    });
    const bool ends = trimmed.size() == code.size() ||
                      std::string_view("-.@_").find(trimmed[code.size()]) != std::string_view::npos;
    named = named || (same && ends);
  }
  FUZZ_CHECK(named, "\"" + fuzz::escaped(text) + "\" passes as Persian");
  return 0;
}
