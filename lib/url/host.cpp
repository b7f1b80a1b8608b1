/*
 * Turns the host text of a URL into its serialised form or an error. Bracketed text goes to the
 * IPv6 reader, and an opaque host is just checked and percent-encoded. Any other host is
 * percent-decoded, mapped to ASCII, checked for forbidden characters and then tested for being an
 * IPv4 address. That order matters, because decoding and IDNA mapping can both bring out dots,
 * digits or delimiters that the raw text did not show. The ICU converter is the one object shared
 * between calls.
 */
#include "url/host.h"

#include <unicode/uidna.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "glib/owned.h"
#include "unicode/unicode.h"
#include "url/percent.h"

namespace velmo::url {
namespace {

// Stricter than the opaque-host check: a domain has already been percent-decoded when this runs,
// so a "%" still present is not the start of an escape to be kept.
bool is_forbidden_domain_cp(char32_t c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

int hex_digit(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// Returns at least one part, which lets callers use `parts.back()` unchecked: "" gives one empty
// part and "a." gives "a" and "".
std::vector<std::u32string_view> split_dots(std::u32string_view s) {
  std::vector<std::u32string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = s.find(U'.', start);
    if (dot == std::u32string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, dot - start));
    start = dot + 1;
  }
}

// An IPv4 number: decimal, "0x" hex or "0" octal. Values past 2^32 saturate (they fail anyway).
std::optional<std::uint64_t> parse_ipv4_number(std::u32string_view in) {
  if (in.empty()) return std::nullopt;
  int radix = 10;
  // A bare "0x" is left with no digits and counts as 0. A lone "0" stays decimal, while "010" is
  // octal and gives 8.
  if (in.size() >= 2 && in[0] == '0' && (in[1] == 'x' || in[1] == 'X')) {
    in.remove_prefix(2);
    radix = 16;
  } else if (in.size() >= 2 && in[0] == '0') {
    in.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char32_t c : in) {
    const int d = hex_digit(c);
    if (d < 0 || d >= radix) return std::nullopt;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
    // Keeps the next multiplication far below 2^64 however many digits follow, while 2^40 is still
    // large enough to fail the range checks in parse_ipv4.
    if (value > (std::uint64_t{1} << 40)) value = std::uint64_t{1} << 40;
  }
  return value;
}

bool ends_in_a_number(std::u32string_view s) {
  auto parts = split_dots(s);
  // One trailing dot is ignored, so "1.2.3.4." still counts as numeric.
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const auto last = parts.back();
  if (!last.empty() &&
      std::all_of(last.begin(), last.end(), [](char32_t c) { return c >= '0' && c <= '9'; })) {
    return true;
  }
  return parse_ipv4_number(last).has_value();
}

vx::Result<std::string> parse_ipv4(std::u32string_view s) {
  auto parts = split_dots(s);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return vx::err("IPv4 address with more than four parts");
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto n = parse_ipv4_number(part);
    if (!n) return vx::err("invalid IPv4 address part");
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return vx::err("IPv4 address part out of range");
  }
  // The last part fills all the bytes the others leave. "127.1" has two parts, so the last must be
  // below 2^24; the result is 127 * 2^24 + 1, written 127.0.0.1.
  if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) {
    return vx::err("IPv4 address out of range");
  }
  std::uint64_t ipv4 = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) ipv4 += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (!out.empty()) out += '.';
    out += std::to_string((ipv4 >> shift) & 0xFF);
  }
  return out;
}

// Expects the text between the brackets. Pieces are stored from the left, `compress` remembers the
// index just after a "::", and the pieces behind it are moved to the right end once the input is
// used up.
vx::Result<std::string> parse_ipv6(std::u32string_view in) {
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  // Reads past the end yield a value that is neither a delimiter nor a hex digit, so lookahead
  // needs no bounds checks.
  const auto at = [&](std::size_t i) -> char32_t { return i < in.size() ? in[i] : 0xFFFFFFFF; };
  constexpr char32_t kEof = 0xFFFFFFFF;
  const auto fail = [] { return vx::err("invalid IPv6 address"); };

  if (at(p) == ':') {
    if (at(p + 1) != ':') return fail();
    p += 2;
    compress = ++piece;
  }
  while (at(p) != kEof) {
    // Keeps the writes to `address[piece]` within the eight pieces.
    if (piece == 8) return fail();
    if (at(p) == ':') {
      if (compress) return fail();
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && hex_digit(at(p)) >= 0) {
      value = value * 16 + static_cast<unsigned>(hex_digit(at(p)));
      ++p;
      ++length;
    }
    // The digits just read as hex were really the first decimal number of an embedded IPv4
    // address, so the position goes back to read them again. The address fills two pieces, hence
    // at most six may come before it.
    if (at(p) == '.') {
      if (length == 0) return fail();
      p -= length;
      if (piece > 6) return fail();
      int numbers_seen = 0;
      while (at(p) != kEof) {
        std::optional<unsigned> v4;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return fail();
          }
        }
        if (at(p) < '0' || at(p) > '9') return fail();
        while (at(p) >= '0' && at(p) <= '9') {
          const unsigned number = at(p) - '0';
          if (!v4) {
            // A second digit after a leading zero is refused, so "0" is accepted and "01" is not.
            v4 = number;
          } else if (*v4 == 0) {
            return fail();
          } else {
            v4 = *v4 * 10 + number;
          }
          if (*v4 > 255) return fail();
          ++p;
        }
        // Two numbers share a piece: 1 and then 2 give 1 * 256 + 2, or 0x0102. The index moves on
        // after the second and fourth.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *v4);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return fail();
      break;
    } else if (at(p) == ':') {
      ++p;
      // A single colon at the end, as in "1:", has no piece after it.
      if (at(p) == kEof) return fail();
    } else if (at(p) != kEof) {
      return fail();
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // For "::1", `compress` is 1 and `piece` ends at 2, so one swap moves the 1 from index 1 to
    // index 7 and leaves zeros before it.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return fail();
  }

  // Serialise: the first longest run of two or more zero pieces becomes "::".
  std::optional<std::size_t> best;
  std::size_t best_len = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_len) {
      best = i;
      best_len = j - i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  for (std::size_t i = 0; i < 8; ++i) {
    if (best && i == *best) {
      // After an earlier piece one colon is already written, so a second completes "::"; at index
      // 0 both are needed.
      out += i == 0 ? "::" : ":";
      i += best_len - 1;
      continue;
    }
    std::string h;
    unsigned v = address[i];
    do {
      h.insert(h.begin(), kHex[v & 0xF]);
      v >>= 4;
    } while (v);
    out += h;
    if (i != 7) out += ':';
  }
  out += "]";
  return out;
}

// One UTS #46 converter for the process; ICU's UIDNA is safe to use from several threads.
const UIDNA* idna() {
  // Initialised once, even when threads race to the first call. A failed open is remembered as
  // null, and later calls return null too.
  static const vx::glib::CPtr<UIDNA, uidna_close> instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* p =
        uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                            UIDNA_NONTRANSITIONAL_TO_UNICODE,
                        &status);
    return vx::glib::CPtr<UIDNA, uidna_close>(U_SUCCESS(status) ? p : nullptr);
  }();
  return instance.get();
}

// Pure ASCII with no label starting "xn--" in any letter case needs no IDNA mapping. The prefix is
// looked for at label starts, so "axn--b" does not count.
bool needs_idna(std::string_view domain) {
  for (std::size_t i = 0; i < domain.size(); ++i) {
    if (static_cast<unsigned char>(domain[i]) >= 0x80) return true;
    if ((i == 0 || domain[i - 1] == '.') && i + 4 <= domain.size()) {
      std::string start(domain.substr(i, 4));
      for (char& c : start) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      if (start == "xn--") return true;
    }
  }
  return false;
}

}  // namespace

bool is_forbidden_host_code_point(char32_t c) {
  static constexpr char32_t kForbidden[] = U"\t\n\r #/:<>?@[\\]^|";
  // NUL is tested separately because the view built from the array ends at its terminator.
  return c == 0 || std::u32string_view(kForbidden).find(c) != std::u32string_view::npos;
}

vx::Result<std::string> domain_to_ascii(std::string_view domain) {
  std::string result;
  if (!needs_idna(domain)) {
    result.assign(domain);
    for (char& c : result) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  } else {
    const UIDNA* converter = idna();
    if (!converter) return vx::err("IDNA is unavailable");
    // Hyphen placement, label and name lengths and empty labels are not errors for URLs.
    constexpr std::uint32_t kIgnored =
        UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
        UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    result.assign(domain.size() * 4 + 64, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
      UErrorCode status = U_ZERO_ERROR;
      UIDNAInfo info = UIDNA_INFO_INITIALIZER;
      const int32_t n = uidna_nameToASCII_UTF8(converter, domain.data(),
                                               static_cast<int32_t>(domain.size()), result.data(),
                                               static_cast<int32_t>(result.size()), &info, &status);
      if (status == U_BUFFER_OVERFLOW_ERROR) {
        result.assign(static_cast<std::size_t>(n), '\0');
        continue;
      }
      // Errors in the ignored set are masked out; any other bit rejects the domain.
      if (U_FAILURE(status) || (info.errors & ~kIgnored) != 0) {
        return vx::err("invalid domain name");
      }
      result.resize(static_cast<std::size_t>(n));
      break;
    }
  }
  if (result.empty()) return vx::err("empty host");
  return result;
}

vx::Result<std::string> parse_host(std::string_view input, bool is_opaque) {
  const std::u32string cps = unicode::decode_utf8_replacing(input);
  if (!cps.empty() && cps[0] == '[') {
    if (cps.back() != ']' || cps.size() < 2) return vx::err("unterminated IPv6 address");
    return parse_ipv6(std::u32string_view(cps).substr(1, cps.size() - 2));
  }
  if (is_opaque) {
    for (char32_t c : cps) {
      // "%" is not in this set, so escapes already present in an opaque host are accepted and
      // kept.
      if (is_forbidden_host_code_point(c)) return vx::err("forbidden code point in host");
    }
    return percent_encode(input, EncodeSet::kC0Control);
  }
  std::string domain;
  // The decoded bytes may be ill-formed, so they are repaired with U+FFFD and encoded again before
  // they reach domain_to_ascii.
  for (char32_t c : unicode::decode_utf8_replacing(percent_decode(input))) {
    unicode::append_utf8(domain, c);
  }
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return ascii;
  const std::u32string ascii_cps = unicode::decode_utf8_replacing(*ascii);
  for (char32_t c : ascii_cps) {
    if (is_forbidden_domain_cp(c)) return vx::err("forbidden code point in host");
  }
  // Once the last label looks numeric there is no way back to a domain: "a.1" is an error.
  if (ends_in_a_number(ascii_cps)) return parse_ipv4(ascii_cps);
  return ascii;
}

}  // namespace velmo::url
