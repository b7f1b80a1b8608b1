/*
 * Decodes base64 through a table, built at compile time, that maps each byte to its 6-bit value or
 * to a negative class. A fast loop takes whole groups of four; a bytewise path deals with the rest
 * and hands back once no bits are pending.
 */
#include "main/update/base64.h"

#include <array>

namespace velmo::update {

namespace {

// All three classes are negative, so a sign test tells them from the values 0 to 63.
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

// Padding is optional and nothing after the first "=" is read: "TQ" and "TQ==" both give the
// single byte "M". Empty input gives an empty vector, not nullopt.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  // At most 6 bits per character.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::uint8_t* o = out.data();
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  std::uint32_t bits = 0;
  int pending = 0;
  while (p != end) {
    // Whole groups of four alphabet characters at a group boundary, three bytes at a time.
    if (pending == 0) {
      while (end - p >= 4) {
        const int a = kTable[p[0]], b = kTable[p[1]], c = kTable[p[2]], d = kTable[p[3]];
        // One negative value makes the whole OR negative. p has not moved yet, so the bytewise
        // path reads the same four characters again.
        if ((a | b | c | d) < 0) break;  // a blank, "=" or a refused byte among them
        const auto v = static_cast<std::uint32_t>(a << 18 | b << 12 | c << 6 | d);
        o[0] = static_cast<std::uint8_t>(v >> 16);
        o[1] = static_cast<std::uint8_t>(v >> 8);
        o[2] = static_cast<std::uint8_t>(v);
        o += 3;
        p += 4;
      }
      if (p == end) break;
    }
    const int v = kTable[*p++];
    if (v == kSkip) continue;
    if (v == kEnd) break;
    if (v == kRefused) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    pending += 6;
    if (pending >= 8) {
      pending -= 8;
      *o++ = static_cast<std::uint8_t>(bits >> pending);
      // Keeps only the bits not yet written: after "TQ", 12 bits have given one byte and 4 remain.
      bits &= (1u << pending) - 1;
    }
  }
  // Leftover bits (2, 4 or 6) are dropped unchecked.
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

}  // namespace velmo::update
