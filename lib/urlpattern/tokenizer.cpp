#include "urlpattern/tokenizer.h"

#include <unicode/uchar.h>

namespace velmo::urlpattern::detail {
namespace {

bool is_name_code_point(char32_t c, bool first) {
  const auto cp = static_cast<UChar32>(c);
  if (first) return c == '$' || c == '_' || u_hasBinaryProperty(cp, UCHAR_ID_START);
  return c == '$' || c == 0x200C || c == 0x200D || u_hasBinaryProperty(cp, UCHAR_ID_CONTINUE);
}

vx::Err<std::string> unsupported(const char* what) {
  return vx::err(std::string("URL pattern uses ") + what +
                 ", which is not supported (only literal text and * are)");
}

}  // namespace

vx::Result<std::vector<Token>> tokenize(std::u32string_view in, Policy policy) {
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char32_t c = in[i];
    switch (c) {
      case '*':
        tokens.push_back({TokenType::kAsterisk, i, c});
        break;
      case '+':
      case '?':
        tokens.push_back({TokenType::kOtherModifier, i, c});
        break;
      case '\\':
        if (i + 1 == in.size()) {
          if (policy == Policy::kStrict) return vx::err("URL pattern ends in a lone \\");
          tokens.push_back({TokenType::kInvalidChar, i, c});
        } else {
          tokens.push_back({TokenType::kEscapedChar, i, in[i + 1]});
          ++i;
        }
        break;
      case '{':
      case '}':
        return unsupported("a {...} group");
      case '(':
        return unsupported("a regular expression group");
      case ':':
        if (i + 1 < in.size() && is_name_code_point(in[i + 1], true)) {
          return unsupported("a named group");
        }
        if (policy == Policy::kStrict) return vx::err("URL pattern has a ':' without a name");
        tokens.push_back({TokenType::kInvalidChar, i, c});
        break;
      default:
        tokens.push_back({TokenType::kChar, i, c});
    }
  }
  tokens.push_back({TokenType::kEnd, in.size(), 0});
  return tokens;
}

}  // namespace velmo::urlpattern::detail
