#include "shared-signin/locale_tag.h"

#include <string>

#include "unicode/unicode.h"

namespace velmo::signin {

bool is_persian_tag(std::string_view text) {
  if (!unicode::is_valid_utf8(text)) return false;
  std::string_view trimmed = unicode::trim_white_space(text);
  if (trimmed.empty()) return false;
  std::string kept(trimmed.substr(0, trimmed.find_first_of("-.@_")));
  for (char& c : kept) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return kept == "fa" || kept == "fas" || kept == "per" || kept == "pes" || kept == "prs";
}

}  // namespace velmo::signin
