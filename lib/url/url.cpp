// The basic URL parser as a state machine over scalar values, and the URL serialisers.
#include "url/url.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "unicode/unicode.h"
#include "url/host.h"
#include "url/percent.h"

namespace velmo::url {
namespace {

// Stands for the end of input. It is no scalar value, so decoded text cannot contain it.
constexpr char32_t kEof = 0xFFFFFFFF;

bool is_alpha(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char32_t c) {
  return c >= '0' && c <= '9';
}
char32_t ascii_lower(char32_t c) {
  return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

bool special_scheme(std::string_view s) {
  return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

std::string to_utf8(std::u32string_view cps) {
  std::string out;
  for (char32_t c : cps) unicode::append_utf8(out, c);
  return out;
}

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

// Two code points: an ASCII letter and ":" or "|" ("normalized" allows ":" only).
bool is_drive_letter(std::u32string_view s, bool normalized) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || (!normalized && s[1] == '|'));
}
bool is_normalized_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}
// The letter pair must be the whole rest of the input or be followed by a delimiter: "C|/x"
// qualifies, "C|x" does not.
bool starts_with_drive_letter(std::u32string_view s) {
  if (s.size() < 2 || !is_drive_letter(s.substr(0, 2), false)) return false;
  if (s.size() == 2) return true;
  const char32_t c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

// The escaped dot counts as a dot, so "%2E" cannot be used to keep a dot segment in the path.
bool is_single_dot(std::string_view s) {
  return s == "." || lower_ascii(s) == "%2e";
}
bool is_double_dot(std::string_view s) {
  const std::string l = lower_ascii(s);
  return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// Drops the last segment, but a file URL keeps a lone drive letter: ".." from "/C:" stays at
// "/C:". An empty path stays empty.
void shorten_path(Url& u) {
  if (u.scheme == "file" && u.path_segments.size() == 1 &&
      is_normalized_drive_letter(u.path_segments[0])) {
    return;
  }
  if (!u.path_segments.empty()) u.path_segments.pop_back();
}

enum class State {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

// Leading and trailing C0 controls and spaces go, then every tab and newline anywhere.
std::u32string preprocess(std::string_view input) {
  std::u32string cps = unicode::decode_utf8_replacing(input);
  std::size_t b = 0, e = cps.size();
  while (b < e && cps[b] <= 0x20) ++b;
  while (e > b && cps[e - 1] <= 0x20) --e;
  std::u32string out;
  out.reserve(e - b);
  for (std::size_t i = b; i < e; ++i) {
    if (cps[i] != '\t' && cps[i] != '\n' && cps[i] != '\r') out += cps[i];
  }
  return out;
}

// Feeds code points one by one to `step`, which fills `url_` and picks the next state. A state
// that wants its successor to see the same character steps `p_` back by one, which cancels the
// loop's increment. `buffer_` collects the current component, and states clear it before handing
// over, with one exception for drive letters. An instance is good for one `run`, which moves
// `url_` out.
class Parser {
 public:
  Parser(std::u32string in, const Url* base) : in_(std::move(in)), base_(base) {}

  vx::Result<Url> run() {
    const auto n = static_cast<std::ptrdiff_t>(in_.size());
    // `p_` is signed because a rewind can take it to -1 before the increment.
    for (p_ = 0;; ++p_) {
      const char32_t c = p_ < n ? in_[static_cast<std::size_t>(p_)] : kEof;
      if (auto failed = step(c)) return vx::err(std::move(*failed));
      // The end marker is a step of its own, which lets states finish their component. If that
      // step moved `p_` back, the loop goes on, and the next state sees the end marker too.
      if (p_ >= n) break;
    }
    return std::move(url_);
  }

 private:
  using Failure = std::optional<std::string>;

  bool special() const { return special_scheme(url_.scheme); }
  // What follows the current character; empty at the end of input, where `p_ + 1` lies past the
  // buffer.
  std::u32string_view remaining() const {
    const auto start = static_cast<std::size_t>(p_ + 1);
    return start <= in_.size() ? std::u32string_view(in_).substr(start) : std::u32string_view();
  }
  std::u32string_view from_pointer() const {
    const auto start = static_cast<std::size_t>(std::max<std::ptrdiff_t>(p_, 0));
    return start <= in_.size() ? std::u32string_view(in_).substr(start) : std::u32string_view();
  }
  void copy_authority_from_base() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.port = base_->port;
  }

  // "?" starts the query and "#" the fragment, in every state that can end a path.
  bool enter_query_or_fragment(char32_t c) {
    if (c == '?') {
      // An empty but present query differs from none: "a?" keeps its "?" in href(). The assignment
      // also discards a query copied from the base.
      url_.query = "";
      state_ = State::kQuery;
      return true;
    }
    if (c == '#') {
      url_.fragment = "";
      state_ = State::kFragment;
      return true;
    }
    return false;
  }

  Failure step(char32_t c) {
    switch (state_) {
      case State::kSchemeStart:
        if (is_alpha(c)) {
          buffer_ += ascii_lower(c);
          state_ = State::kScheme;
        } else {
          state_ = State::kNoScheme;
          --p_;
        }
        return {};

      case State::kScheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer_ += ascii_lower(c);
        } else if (c == ':') {
          url_.scheme = to_utf8(buffer_);
          buffer_.clear();
          // `url_.scheme` is set by now, so `special()` answers for the new scheme. With a base of
          // the same special scheme, "http:x" is treated as relative; for another special scheme
          // the slashes are optional.
          if (url_.scheme == "file") {
            state_ = State::kFile;
          } else if (special() && base_ && base_->scheme == url_.scheme) {
            state_ = State::kSpecialRelativeOrAuthority;
          } else if (special()) {
            state_ = State::kSpecialAuthoritySlashes;
          } else if (!remaining().empty() && remaining()[0] == '/') {
            state_ = State::kPathOrAuthority;
            ++p_;
          } else {
            // No slash after a non-special scheme, as in "mailto:x": the path is one opaque
            // string, kept in a single segment that kOpaquePath appends to.
            url_.opaque_path = true;
            url_.path_segments.assign(1, "");
            state_ = State::kOpaquePath;
          }
        } else {
          buffer_.clear();
          state_ = State::kNoScheme;
          // What looked like a scheme was not one, as in "a/b", so reading starts over from the
          // first character.
          p_ = -1;
        }
        return {};

      case State::kNoScheme:
        // A base with an opaque path has no segments to resolve against, so nothing but a fragment
        // can be applied to it.
        if (!base_ || (base_->opaque_path && c != '#')) return "missing scheme and no usable base";
        if (base_->opaque_path) {
          url_.scheme = base_->scheme;
          url_.opaque_path = true;
          url_.path_segments = base_->path_segments;
          url_.query = base_->query;
          url_.fragment = "";
          state_ = State::kFragment;
        } else {
          state_ = base_->scheme == "file" ? State::kFile : State::kRelative;
          --p_;
        }
        return {};

      case State::kSpecialRelativeOrAuthority:
        if (c == '/' && !remaining().empty() && remaining()[0] == '/') {
          state_ = State::kSpecialAuthorityIgnoreSlashes;
          ++p_;
        } else {
          state_ = State::kRelative;
          --p_;
        }
        return {};

      // The first slash after the scheme is already consumed: a second one starts an authority,
      // anything else is a path.
      case State::kPathOrAuthority:
        if (c == '/') {
          state_ = State::kAuthority;
        } else {
          state_ = State::kPath;
          --p_;
        }
        return {};

      case State::kRelative:
        // Must come before the `special()` call below, which reads this scheme to decide whether a
        // backslash acts as a slash.
        url_.scheme = base_->scheme;
        if (c == '/' || (special() && c == '\\')) {
          state_ = State::kRelativeSlash;
        } else {
          copy_authority_from_base();
          url_.path_segments = base_->path_segments;
          url_.query = base_->query;
          // Empty input or a lone "#..." keeps the base's path and query, and "?..." replaces the
          // query. Anything else is a path: the base's query is dropped with its last segment, so
          // "c" against "/a/b" gives "/a/c".
          if (!enter_query_or_fragment(c) && c != kEof) {
            url_.query.reset();
            shorten_path(url_);
            state_ = State::kPath;
            --p_;
          }
        }
        return {};

      case State::kRelativeSlash:
        if (special() && (c == '/' || c == '\\')) {
          state_ = State::kSpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state_ = State::kAuthority;
        } else {
          // One slash keeps the base's authority but replaces its whole path, so no segments are
          // copied.
          copy_authority_from_base();
          state_ = State::kPath;
          --p_;
        }
        return {};

      case State::kSpecialAuthoritySlashes:
        state_ = State::kSpecialAuthorityIgnoreSlashes;
        // Missing slashes are tolerated: without "//" the character is handed to the next state,
        // which also skips surplus slashes and backslashes.
        if (c == '/' && !remaining().empty() && remaining()[0] == '/') {
          ++p_;
        } else {
          --p_;
        }
        return {};

      case State::kSpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state_ = State::kAuthority;
          --p_;
        }
        return {};

      case State::kAuthority:
        if (c == '@') {
          // An earlier "@" turns out to belong to the credentials. In "a@b@c" the buffer "b"
          // becomes "%40b" and is appended, so the username is "a%40b" and the host "c".
          if (at_sign_seen_) buffer_.insert(0, U"%40");
          at_sign_seen_ = true;
          for (char32_t cp : buffer_) {
            // The first ":" divides username from password and is dropped. Later ones are password
            // text, so "u:p:q" gives the password "p%3Aq". The flag is a member so that it holds
            // across several "@".
            if (cp == ':' && !password_token_seen_) {
              password_token_seen_ = true;
              continue;
            }
            percent_encode_into(password_token_seen_ ? url_.password : url_.username, cp,
                                EncodeSet::kUserinfo);
          }
          buffer_.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (at_sign_seen_ && buffer_.empty()) return "credentials without a host";
          // The text since the last "@" was the host after all. Going back by its length plus one
          // lets the increment land on its first character, and kHost reads it again. Both counts
          // are in code points.
          p_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
          buffer_.clear();
          state_ = State::kHost;
        } else {
          buffer_ += c;
        }
        return {};

      case State::kHost:
        // Colons inside brackets belong to an IPv6 address and do not start a port.
        if (c == ':' && !inside_brackets_) {
          if (buffer_.empty()) return "missing host";
          auto host = parse_host(to_utf8(buffer_), !special());
          if (!host) return std::move(host).error();
          url_.host = std::move(*host);
          buffer_.clear();
          state_ = State::kPort;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          --p_;
          if (special() && buffer_.empty()) return "missing host";
          auto host = parse_host(to_utf8(buffer_), !special());
          if (!host) return std::move(host).error();
          url_.host = std::move(*host);
          buffer_.clear();
          state_ = State::kPathStart;
        } else {
          if (c == '[') inside_brackets_ = true;
          if (c == ']') inside_brackets_ = false;
          buffer_ += c;
        }
        return {};

      case State::kPort:
        if (is_digit(c)) {
          buffer_ += c;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (!buffer_.empty()) {
            std::uint32_t port = 0;
            for (char32_t d : buffer_) {
              port = port * 10 + (d - '0');
              // Checking after each digit keeps the sum from overflowing on long input; leading
              // zeros do no harm.
              if (port > 65535) return "port out of range";
            }
            const auto def = default_port(url_.scheme);
            if (def && *def == port) {
              url_.port.reset();
            } else {
              url_.port = static_cast<std::uint16_t>(port);
            }
            buffer_.clear();
          }
          state_ = State::kPathStart;
          --p_;
        } else {
          return "invalid port";
        }
        return {};

      case State::kFile:
        url_.scheme = "file";
        url_.host = "";
        if (c == '/' || c == '\\') {
          state_ = State::kFileSlash;
        } else if (base_ && base_->scheme == "file") {
          url_.host = base_->host;
          url_.path_segments = base_->path_segments;
          url_.query = base_->query;
          if (!enter_query_or_fragment(c) && c != kEof) {
            url_.query.reset();
            if (!starts_with_drive_letter(from_pointer())) {
              shorten_path(url_);
            } else {
              url_.path_segments.clear();
            }
            state_ = State::kPath;
            --p_;
          }
        } else {
          state_ = State::kPath;
          --p_;
        }
        return {};

      case State::kFileSlash:
        if (c == '/' || c == '\\') {
          state_ = State::kFileHost;
        } else {
          if (base_ && base_->scheme == "file") {
            url_.host = base_->host;
            if (!starts_with_drive_letter(from_pointer()) && !base_->path_segments.empty() &&
                is_normalized_drive_letter(base_->path_segments[0])) {
              url_.path_segments.push_back(base_->path_segments[0]);
            }
          }
          state_ = State::kPath;
          --p_;
        }
        return {};

      case State::kFileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p_;
          if (is_drive_letter(buffer_, false)) {
            state_ = State::kPath;  // the buffer stays: it starts the path
          } else if (buffer_.empty()) {
            url_.host = "";
            state_ = State::kPathStart;
          } else {
            auto host = parse_host(to_utf8(buffer_), false);
            if (!host) return std::move(host).error();
            url_.host = *host == "localhost" ? std::string() : std::move(*host);
            buffer_.clear();
            state_ = State::kPathStart;
          }
        } else {
          buffer_ += c;
        }
        return {};

      case State::kPathStart:
        if (special()) {
          state_ = State::kPath;
          if (c != '/' && c != '\\') --p_;
        } else if (!enter_query_or_fragment(c) && c != kEof) {
          state_ = State::kPath;
          if (c != '/') --p_;
        }
        return {};

      case State::kPath:
        if (c == kEof || c == '/' || (special() && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (special() && c == '\\');
          std::string segment = to_utf8(buffer_);
          // A dot segment that ends the path leaves an empty one in its place to keep the trailing
          // slash: "/a/b/.." becomes "/a/", while "/a/b/../c" becomes "/a/c".
          if (is_double_dot(segment)) {
            shorten_path(url_);
            if (!slash) url_.path_segments.emplace_back();
          } else if (is_single_dot(segment)) {
            if (!slash) url_.path_segments.emplace_back();
          } else {
            // As the first segment of a file path, "C|" is normalised to "C:". shorten_path and
            // kFileSlash recognise a drive by the colon form alone.
            if (url_.scheme == "file" && url_.path_segments.empty() &&
                is_drive_letter(buffer_, false)) {
              segment[1] = ':';
            }
            url_.path_segments.push_back(std::move(segment));
          }
          buffer_.clear();
          enter_query_or_fragment(c);
        } else {
          std::string encoded;
          percent_encode_into(encoded, c, EncodeSet::kPath);
          // The buffer holds the segment already encoded and therefore in ASCII, so to_utf8 gives
          // the same text back, and the dot tests see escapes as they were written.
          for (char b : encoded) buffer_ += static_cast<unsigned char>(b);
        }
        return {};

      case State::kOpaquePath:
        if (!enter_query_or_fragment(c) && c != kEof) {
          // Segment 0 exists because kScheme created it before entering this state.
          percent_encode_into(url_.path_segments[0], c, EncodeSet::kC0Control);
        }
        return {};

      case State::kQuery:
        if (c == '#') {
          url_.fragment = "";
          state_ = State::kFragment;
        } else if (c != kEof) {
          // The query was set to an empty string on entry to this state, so the dereference is
          // valid. Special schemes additionally escape the apostrophe.
          percent_encode_into(*url_.query, c,
                              special() ? EncodeSet::kSpecialQuery : EncodeSet::kQuery);
        }
        return {};

      case State::kFragment:
        if (c != kEof) percent_encode_into(*url_.fragment, c, EncodeSet::kFragment);
        return {};
    }
    return {};
  }

  std::u32string in_;
  // Not owned, and may be null. The states that read it unchecked, kRelative and kRelativeSlash,
  // are entered after the base has been tested.
  const Url* base_;
  Url url_;
  State state_ = State::kSchemeStart;
  std::u32string buffer_;
  std::ptrdiff_t p_ = 0;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
};

}  // namespace

// "file" has no entry although it is a special scheme.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool is_special_scheme(std::string_view scheme) {
  return special_scheme(scheme);
}

vx::Result<Url> parse(std::string_view input, const Url* base) {
  return Parser(preprocess(input), base).run();
}

vx::Result<Url> parse(std::string_view input, std::string_view base) {
  auto b = parse(base);
  if (!b) return vx::err("invalid base URL: " + b.error());
  // The base lives in this function alone, which is long enough because the parser reads it just
  // while running.
  return parse(input, &*b);
}

bool Url::is_special() const {
  return special_scheme(scheme);
}

std::string Url::href() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += "@";
    }
    out += host_port();
  } else if (!opaque_path && path_segments.size() > 1 && path_segments[0].empty()) {
    out += "/.";
  }
  out += pathname();
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::string Url::origin() const {
  if (scheme == "blob") {
    // A blob URL takes its origin from the URL in its path. The inner scheme must be http or
    // https, so the recursion goes no deeper than one level.
    auto inner = parse(pathname());
    if (inner && (inner->scheme == "http" || inner->scheme == "https")) return inner->origin();
    return "null";
  }
  if (scheme == "ftp" || scheme == "http" || scheme == "https" || scheme == "ws" ||
      scheme == "wss") {
    return scheme + "://" + host_port();
  }
  return "null";
}

std::string Url::protocol() const {
  return scheme + ":";
}

std::string Url::host_port() const {
  // No host and an empty host both give an empty string here; href() tells them apart by writing
  // "//" for the latter.
  if (!host) return "";
  if (!port) return *host;
  return *host + ":" + std::to_string(*port);
}

std::string Url::hostname() const {
  return host.value_or("");
}

std::string Url::port_text() const {
  return port ? std::to_string(*port) : "";
}

std::string Url::pathname() const {
  if (opaque_path) return path_segments.empty() ? "" : path_segments[0];
  std::string out;
  // A slash goes before each segment, so no segments give "", one empty segment gives "/", and "a"
  // followed by an empty one gives "/a/".
  for (const auto& s : path_segments) out += "/" + s;
  return out;
}

std::string Url::search() const {
  // An empty query gives "" here, without the "?" that href() keeps; hash() treats an empty
  // fragment the same way.
  return query && !query->empty() ? "?" + *query : "";
}

std::string Url::hash() const {
  return fragment && !fragment->empty() ? "#" + *fragment : "";
}

}  // namespace velmo::url
