#include "shared-signin/src/marker.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>
#include <system_error>

#include "shared-signin/src/record.h"
#include "unicode/unicode.h"

namespace velmo::signin {
namespace {

constexpr const char kMarkerName[] = "signed-out-at";

std::optional<std::string> read_whole(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::optional<std::int64_t> parse_marker(std::string_view bytes) {
  if (!unicode::is_valid_utf8(bytes)) return std::nullopt;
  std::string_view s = unicode::trim_white_space(bytes);
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (s.empty() || !is_digit(s.front())) return std::nullopt;
  }
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 10);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

std::int64_t read_signed_out_at(const std::filesystem::path& directory) {
  auto bytes = read_whole(directory / kMarkerName);
  if (!bytes) return 0;
  return parse_marker(*bytes).value_or(0);
}

void write_signed_out_at(const std::filesystem::path& directory) {
  std::error_code ec;
  std::filesystem::create_directories(directory, ec);  // a failure shows in the open below

  const std::int64_t now = now_ms();
  const std::int64_t prev = read_signed_out_at(directory);
  const auto next = static_cast<std::int64_t>(static_cast<std::uint64_t>(prev) + 1u);
  const std::int64_t t = next > now ? next : now;

  int fd =
      ::open((directory / kMarkerName).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return;
  const std::string text = std::to_string(t) + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

}  // namespace velmo::signin
