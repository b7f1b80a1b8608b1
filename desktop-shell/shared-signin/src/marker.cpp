#include "shared-signin/marker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>
#include <system_error>

#include "base/fd.h"
#include "shared-signin/record.h"
#include "shared-signin/signin_dir.h"
#include "unicode/unicode.h"

namespace velmo::signin {
namespace {

constexpr const char kMarkerName[] = "signed-out-at";
// A marker holds one number and a line feed; anything longer is no marker and is not read on.
constexpr std::size_t kMaxMarkerBytes = 4096;

// The marker's bytes when it is a regular file of at most kMaxMarkerBytes. Opened without
// following a link and without blocking: a FIFO or a device in its place is never read.
std::optional<std::string> read_marker_at(int dir) {
  vx::Fd fd(::openat(dir, kMarkerName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string out;
  char buf[kMaxMarkerBytes + 1];
  while (out.size() <= kMaxMarkerBytes) {
    ssize_t n = ::read(fd.get(), buf, kMaxMarkerBytes + 1 - out.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return out;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return std::nullopt;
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
  auto dir = open_signin_dir(directory, DirSetup::kNone);
  if (!dir) return 0;
  auto bytes = read_marker_at(dir->get());
  if (!bytes) return 0;
  return parse_marker(*bytes).value_or(0);
}

void write_signed_out_at(const std::filesystem::path& directory) {
  auto dir = open_signin_dir(directory, DirSetup::kMake);
  if (!dir) return;

  const std::int64_t now = now_ms();
  const std::int64_t prev = parse_marker(read_marker_at(dir->get()).value_or("")).value_or(0);
  const auto next = static_cast<std::int64_t>(static_cast<std::uint64_t>(prev) + 1u);
  const std::int64_t t = next > now ? next : now;

  // Truncated only once it is known to be a regular file: a FIFO in its place is never written.
  vx::Fd fd(::openat(dir->get(), kMarkerName,
                     O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  if (!fd) return;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd.get(), 0) != 0) return;
  const std::string text = std::to_string(t) + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace velmo::signin
