/*
 * Compiles one component pattern into literal pieces around its wildcards and matches values
 * against those pieces. compile_component tokenizes the pattern, gathers literal characters into
 * runs, encodes each run and builds the piece list and the regenerated pattern string side by
 * side. match_literals then needs only the pieces and plain string comparison.
 */
#include "urlpattern/component.h"

#include "unicode/unicode.h"
#include "urlpattern/tokenizer.h"

namespace velmo::urlpattern::detail {

std::string escape_pattern_string(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::string_view("+*?:{}()\\").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

vx::Result<CompiledComponent> compile_component(std::string_view pattern, const Encoder& encode,
                                                char32_t prefix) {
  auto tokens = tokenize(unicode::decode_utf8_replacing(pattern), Policy::kStrict);
  if (!tokens) return vx::err(std::move(tokens).error());
  const auto& t = *tokens;

  CompiledComponent out;
  std::string pending, piece;
  bool previous_is_text = false;  // the part before a wildcard is literal text
  std::string previous_text;      // that text, canonicalised
  // Encodes the pending run as a whole, since an encoder may need its full text, as path dot
  // segments do. The pattern string gets the escaped form, while the piece gets the bare one that
  // values are compared with.
  auto flush = [&]() -> vx::Status {
    if (pending.empty()) return {};
    auto encoded = encode(pending);
    if (!encoded) return vx::err(std::move(encoded).error());
    pending.clear();
    out.pattern_string += escape_pattern_string(*encoded);
    piece += *encoded;
    previous_is_text = true;
    previous_text = std::move(*encoded);
    return {};
  };
  for (std::size_t i = 0; i < t.size(); ++i) {
    std::string wildcard_prefix;
    // Only a plain separator becomes a wildcard's prefix. An escaped one has the type kEscapedChar
    // and stays in the literal run.
    if (t[i].type == TokenType::kChar && prefix != 0 && t[i].value == prefix &&
        t[i + 1].type == TokenType::kAsterisk) {
      unicode::append_utf8(wildcard_prefix, prefix);
      ++i;
    } else if (t[i].type == TokenType::kAsterisk) {
      // a wildcard without a prefix
    } else if (t[i].type == TokenType::kChar || t[i].type == TokenType::kEscapedChar) {
      unicode::append_utf8(pending, t[i].value);
      continue;
    } else if (t[i].type == TokenType::kEnd) {
      if (auto s = flush(); !s) return vx::err(std::move(s).error());
      break;
    } else {
      return vx::err("URL pattern uses a modifier (? or +), which is not supported: " +
                     std::string(pattern));
    }
    // A wildcard part.
    if (t[i + 1].type == TokenType::kAsterisk || t[i + 1].type == TokenType::kOtherModifier) {
      return vx::err("URL pattern uses a modifier on a wildcard, which is not supported: " +
                     std::string(pattern));
    }
    // The text before the wildcard has to be written out before the wildcard's own prefix, or both
    // outputs would be in the wrong order.
    if (auto s = flush(); !s) return vx::err(std::move(s).error());
    if (!wildcard_prefix.empty()) {
      auto encoded = encode(wildcard_prefix);
      if (!encoded) return vx::err(std::move(encoded).error());
      wildcard_prefix = std::move(*encoded);
    }
    // A bare wildcard right behind text that ends in the separator needs braces to keep the
    // separator from reading as the wildcard's prefix.
    std::string sep;
    if (prefix != 0) unicode::append_utf8(sep, prefix);
    const bool group =
        wildcard_prefix.empty() && previous_is_text && !sep.empty() &&
        previous_text.size() >= sep.size() &&
        previous_text.compare(previous_text.size() - sep.size(), sep.size(), sep) == 0;
    out.pattern_string +=
        (group ? "{" : "") + escape_pattern_string(wildcard_prefix) + "*" + (group ? "}" : "");
    piece += wildcard_prefix;
    out.literals.push_back(std::move(piece));
    piece.clear();
    previous_is_text = false;
  }
  // Pushed even when empty, so there is always at least one piece and a trailing wildcard has an
  // empty tail.
  out.literals.push_back(std::move(piece));
  return out;
}

// Needs at least one piece, which compile_component guarantees. A single piece means there is no
// wildcard, so the value must be equal to it.
bool match_literals(const std::vector<std::string>& literals, std::string_view value) {
  const std::string& first = literals.front();
  if (literals.size() == 1) return value == first;
  const std::string& last = literals.back();
  // Keeps head and tail from sharing characters: "ab" and "ba" must not both match within "aba".
  if (value.size() < first.size() + last.size()) return false;
  if (value.substr(0, first.size()) != first) return false;
  if (value.substr(value.size() - last.size()) != last) return false;
  // The middle pieces, leftmost first, between the fixed head and tail.
  std::string_view middle = value.substr(first.size(), value.size() - first.size() - last.size());
  // Taking the leftmost hit leaves the longest rest for later pieces, so no backtracking is
  // needed. With "/x/", "-" and ".js", the value "/x/a-b.js" has the middle "a-b", where "-" is
  // found at 1.
  for (std::size_t i = 1; i + 1 < literals.size(); ++i) {
    const std::size_t at = middle.find(literals[i]);
    if (at == std::string_view::npos) return false;
    middle.remove_prefix(at + literals[i].size());
  }
  return true;
}

}  // namespace velmo::urlpattern::detail
