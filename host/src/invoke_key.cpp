/*
 * Fills a buffer from the kernel's random source and spells it as hex, and compares two texts by
 * gathering the differences of all their bytes.
 */
#include "invoke_key.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace host::detail {

std::string random_hex(std::size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  std::size_t got = 0;
  while (got < bytes) {
    // A call may return fewer bytes than asked, so each round continues at `got`; a signal's
    // interruption just repeats it.
    ssize_t n = getrandom(raw.data() + got, bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "host: no random source for the invoke key: %s\n", std::strerror(errno));
      std::abort();
    }
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes * 2);
  for (unsigned char c : raw) {
    // High half first: 0xA7 becomes "a7".
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

bool constant_time_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // A bit once set stays set, so zero at the end means equal.
    diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    asm volatile("" : "+r"(diff));  // keeps the compiler from ending the loop early
  }
  return diff == 0;
}

}  // namespace host::detail
