/*
 * Decodes base64 in one pass: a table built at compile time maps each input byte to its 6-bit
 * value or to a marker that skips it, ends the input or refuses the whole text.
 */
#include "update_base64.h"

#include <array>

namespace velmo::update {

namespace {

// Negative, so that no marker collides with a value from 0 to 63.
constexpr int kSkip = -1;
constexpr int kEnd = -2;
constexpr int kRefused = -3;

constexpr std::array<int, 256> make_table() {
  std::array<int, 256> t{};
  for (auto& v : t) v = kRefused;
  for (int i = 0; i < 26; ++i) {
    t['A' + i] = i;
    t['a' + i] = 26 + i;
  }
  for (int i = 0; i < 10; ++i) t['0' + i] = 52 + i;
  t['+'] = 62;
  t['/'] = 63;
  t['\t'] = t['\n'] = t['\r'] = t[' '] = kSkip;
  t['='] = kEnd;
  return t;
}

constexpr std::array<int, 256> kTable = make_table();

}  // namespace

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3 + 3);
  std::uint32_t bits = 0;
  int pending = 0;
  for (unsigned char c : text) {
    const int v = kTable[c];
    if (v == kSkip) continue;
    if (v == kEnd) break;
    if (v == kRefused) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    pending += 6;
    // At most one byte is ready per character. "QUI=" gives 16, 20, 8: 1044 >> 4 is 65, then 264
    // >> 2 is 66, so "AB".
    if (pending >= 8) {
      pending -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> pending));
      bits &= (1u << pending) - 1;
    }
  }
  // Leftover bits (2, 4 or 6) are dropped unchecked.
  return out;
}

}  // namespace velmo::update
