// Compiled form: one token per pattern position, each a u32string whose first element is its kind
// and whose rest is the kind's data (the character; or the set's ranges as low/high pairs).
#include "glob/glob.h"

#include "unicode/unicode.h"

namespace velmo::glob {
namespace {

enum Kind : char32_t { kLiteral, kAnyOne, kAnyRun, kSet, kNegatedSet };

bool token_matches(const std::u32string& t, char32_t c) {
  switch (t[0]) {
    case kLiteral:
      return t[1] == c;
    case kAnyOne:
      return true;
    case kSet:
    case kNegatedSet: {
      bool in = false;
      for (std::size_t i = 1; i + 1 < t.size() && !in; i += 2) in = t[i] <= c && c <= t[i + 1];
      return in == (t[0] == kSet);
    }
    default:
      return false;
  }
}

}  // namespace

vx::Result<Pattern> Pattern::compile(std::string_view source) {
  auto cps = unicode::decode_utf8(source);
  if (!cps) return vx::err("glob pattern is not valid UTF-8");
  Pattern p;
  p.source_ = std::string(source);
  const auto& s = *cps;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '*') {
      // A run of stars is one star.
      if (p.tokens_.empty() || p.tokens_.back()[0] != kAnyRun) p.tokens_.push_back({kAnyRun});
    } else if (s[i] == '?') {
      p.tokens_.push_back({kAnyOne});
    } else if (s[i] == '[') {
      std::size_t j = i + 1;
      std::u32string set = {kSet};
      if (j < s.size() && s[j] == '!') {
        set[0] = kNegatedSet;
        ++j;
      }
      // A "]" right after the opening (or after "!") is a member, not the end.
      const std::size_t first = j;
      for (; j < s.size() && (s[j] != ']' || j == first); ++j) {
        char32_t lo = s[j], hi = s[j];
        if (j + 2 < s.size() && s[j + 1] == '-' && s[j + 2] != ']') {
          hi = s[j + 2];
          j += 2;
          if (hi < lo) return vx::err("glob pattern has a reversed range: " + p.source_);
        }
        set += lo;
        set += hi;
      }
      if (j >= s.size()) return vx::err("glob pattern has an unterminated set: " + p.source_);
      p.tokens_.push_back(std::move(set));
      i = j;
    } else {
      p.tokens_.push_back({kLiteral, s[i]});
    }
  }
  return p;
}

bool Pattern::matches(std::string_view text) const {
  auto decoded = unicode::decode_utf8(text);
  if (!decoded) return false;
  const auto& s = *decoded;
  // Greedy walk with one backtrack point: the last star and where its run currently ends.
  std::size_t t = 0, c = 0;
  std::size_t star_t = std::u32string::npos, star_c = 0;
  while (c < s.size()) {
    if (t < tokens_.size() && tokens_[t][0] == kAnyRun) {
      star_t = t++;
      star_c = c;
    } else if (t < tokens_.size() && token_matches(tokens_[t], s[c])) {
      ++t;
      ++c;
    } else if (star_t != std::u32string::npos) {
      t = star_t + 1;
      c = ++star_c;
    } else {
      return false;
    }
  }
  while (t < tokens_.size() && tokens_[t][0] == kAnyRun) ++t;
  return t == tokens_.size();
}

}  // namespace velmo::glob
