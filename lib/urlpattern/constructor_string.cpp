// Splits a URL pattern constructor string ("https://*.example.com/path?q#h") into its component
// pattern strings, with the standard's state machine over the lenient token list.
#include <optional>

#include "unicode/unicode.h"
#include "url/url.h"
#include "urlpattern/tokenizer.h"
#include "urlpattern/url_pattern.h"

namespace velmo::urlpattern {
namespace {

using detail::Token;
using detail::TokenType;

// In kInit it is still open whether the string has a protocol, and in kAuthority whether it has a
// username. Both only scan ahead and have no result field of their own.
enum class State {
  kInit,
  kProtocol,
  kAuthority,
  kUsername,
  kPassword,
  kHostname,
  kPort,
  kPathname,
  kSearch,
  kHash,
  kDone
};

// Walks the tokens with `index_`, while `component_start_` marks where the current component
// begins. Some states read ahead for a deciding separator, then rewind and read the same tokens
// again in a more specific state. The result is moved out at the end, so an object serves for one
// run.
class ConstructorParser {
 public:
  ConstructorParser(std::u32string input, std::vector<Token> tokens)
      : in_(std::move(input)), tokens_(std::move(tokens)) {}

  // Each round handles one token and then advances by `increment_`. rewind() and change_state()
  // set that to 0 because they have already placed `index_`; without this the token there would be
  // skipped.
  vx::Result<Init> run() {
    while (index_ < tokens_.size()) {
      increment_ = 1;
      if (tokens_[index_].type == TokenType::kEnd) {
        // The end was reached without a ":", so the string is relative. It is read again from the
        // start as hash, search or path: "?q" gives the search "q", while "/a" keeps its slash
        // because nothing is skipped.
        if (state_ == State::kInit) {
          rewind();
          if (is_char(0, '#')) {
            change_state(State::kHash, 1);
          } else if (is_search_prefix()) {
            change_state(State::kSearch, 1);
          } else {
            change_state(State::kPathname, 0);
          }
          index_ += increment_;
          continue;
        }
        if (state_ == State::kAuthority) {
          rewind();
          state_ = State::kHostname;
          index_ += increment_;
          continue;
        }
        change_state(State::kDone, 0);
        break;
      }
      if (auto failed = step()) return vx::err(std::move(*failed));
      index_ += increment_;
    }
    // A pattern that names a host and no port admits only the scheme's default port.
    if (result_.hostname && !result_.port) result_.port = "";
    return std::move(result_);
  }

 private:
  // Looking past the end gives the last token, the end marker, so is_char(2, '/') can be asked
  // near the end of the input.
  const Token& safe_token(std::size_t i) const {
    return i < tokens_.size() ? tokens_[i] : tokens_.back();
  }
  // A separator: the code point as plain, escaped or invalid-as-syntax text, never a modifier.
  bool is_char(std::size_t offset, char32_t value) const {
    const Token& t = safe_token(index_ + offset);
    return t.value == value && (t.type == TokenType::kChar || t.type == TokenType::kEscapedChar ||
                                t.type == TokenType::kInvalidChar);
  }
  // "?" after a wildcard is that wildcard's modifier, anywhere else it starts the search.
  bool is_search_prefix() const {
    if (is_char(0, '?')) return true;
    if (safe_token(index_).value != '?') return false;
    if (index_ == 0) return true;
    return safe_token(index_ - 1).type != TokenType::kAsterisk;
  }

  // Copies the source text from the component's first token up to, but not including, the current
  // one. Token indexes are positions in `in_`, and escapes stay as written because the component
  // is still to be compiled as a pattern.
  std::string component_string() const {
    const std::size_t begin = safe_token(component_start_).index;
    const std::size_t end = safe_token(index_).index;
    std::string out;
    for (std::size_t i = begin; i < end && i < in_.size(); ++i) unicode::append_utf8(out, in_[i]);
    return out;
  }

  // Null for kInit, kAuthority and kDone, which tells change_state there is nothing to store.
  std::optional<std::string>* field(State s) {
    switch (s) {
      case State::kProtocol:
        return &result_.protocol;
      case State::kUsername:
        return &result_.username;
      case State::kPassword:
        return &result_.password;
      case State::kHostname:
        return &result_.hostname;
      case State::kPort:
        return &result_.port;
      case State::kPathname:
        return &result_.pathname;
      case State::kSearch:
        return &result_.search;
      case State::kHash:
        return &result_.hash;
      default:
        return nullptr;
    }
  }

  // Stores the component being left, fills in the ones jumped over, then starts the next one
  // `skip` tokens further on. The text must be stored first, since it is cut using the old
  // `component_start_` and `index_`. Coming from kInit or going to kDone fills nothing in, so
  // components before a relative start or after the last one written stay unset.
  void change_state(State next, std::size_t skip) {
    if (auto* f = field(state_)) *f = component_string();
    if (state_ != State::kInit && next != State::kDone) {
      const bool before_host = state_ == State::kProtocol || state_ == State::kAuthority ||
                               state_ == State::kUsername || state_ == State::kPassword;
      const bool before_path = before_host || state_ == State::kHostname || state_ == State::kPort;
      if (before_host &&
          (next == State::kPort || next == State::kPathname || next == State::kSearch ||
           next == State::kHash) &&
          !result_.hostname) {
        result_.hostname = "";
      }
      if (before_path && (next == State::kSearch || next == State::kHash) && !result_.pathname) {
        result_.pathname = protocol_is_special_ ? "/" : "";
      }
      // "/a#h" has no search, and the later hash fixes it as "" instead of leaving it unset.
      if ((before_path || state_ == State::kPathname) && next == State::kHash && !result_.search) {
        result_.search = "";
      }
    }
    state_ = next;
    index_ += skip;
    component_start_ = index_;
    increment_ = 0;
  }

  // Goes back to the start of the current component; the caller then picks the state that reads it
  // again.
  void rewind() {
    index_ = component_start_;
    increment_ = 0;
  }

  // Handles the current token in the current state. Returns an error text when the protocol
  // pattern does not compile, and nullopt otherwise, whether or not the state changed.
  std::optional<std::string> step() {
    switch (state_) {
      case State::kInit:
        if (is_char(0, ':')) {
          rewind();
          state_ = State::kProtocol;
        }
        break;
      case State::kProtocol:
        if (is_char(0, ':')) {
          Init only_protocol;
          only_protocol.protocol = component_string();
          // The protocol may itself be a pattern, so it is compiled and tried against each special
          // scheme. "http*" counts as special because it matches "http".
          auto protocol = Pattern::compile(only_protocol);
          if (!protocol) return protocol.error();
          protocol_is_special_ = false;
          for (const char* s : {"http", "https", "ws", "wss", "ftp", "file"}) {
            if (protocol->matches_protocol(s)) protocol_is_special_ = true;
          }
          State next = State::kPathname;
          std::size_t skip = 1;
          if (is_char(1, '/') && is_char(2, '/')) {
            next = State::kAuthority;
            skip = 3;
          } else if (protocol_is_special_) {
            // A special scheme has an authority even without slashes: "https:example.com" gives a
            // hostname, while "data:x" goes straight to the path "x".
            next = State::kAuthority;
          }
          change_state(next, skip);
        }
        break;
      case State::kAuthority:
        if (is_char(0, '@')) {
          rewind();
          state_ = State::kUsername;
        } else if (is_char(0, '/') || is_search_prefix() || is_char(0, '#')) {
          rewind();
          state_ = State::kHostname;
        }
        break;
      case State::kUsername:
        if (is_char(0, ':')) {
          change_state(State::kPassword, 1);
        } else if (is_char(0, '@')) {
          change_state(State::kHostname, 1);
        }
        break;
      case State::kPassword:
        if (is_char(0, '@')) change_state(State::kHostname, 1);
        break;
      case State::kHostname:
        // Colons within brackets belong to an IPv6 address, so "[::1]:8080" gives the hostname
        // "[::1]" and the port "8080".
        if (is_char(0, '[')) {
          ++bracket_depth_;
        } else if (is_char(0, ']')) {
          --bracket_depth_;
        } else if (is_char(0, ':') && bracket_depth_ == 0) {
          change_state(State::kPort, 1);
        } else if (is_char(0, '/')) {
          // Nothing is skipped because the slash is part of the path, whereas "?" and "#" are left
          // out of the search and hash.
          change_state(State::kPathname, 0);
        } else if (is_search_prefix()) {
          change_state(State::kSearch, 1);
        } else if (is_char(0, '#')) {
          change_state(State::kHash, 1);
        }
        break;
      case State::kPort:
        if (is_char(0, '/')) {
          change_state(State::kPathname, 0);
        } else if (is_search_prefix()) {
          change_state(State::kSearch, 1);
        } else if (is_char(0, '#')) {
          change_state(State::kHash, 1);
        }
        break;
      case State::kPathname:
        if (is_search_prefix()) {
          change_state(State::kSearch, 1);
        } else if (is_char(0, '#')) {
          change_state(State::kHash, 1);
        }
        break;
      case State::kSearch:
        if (is_char(0, '#')) change_state(State::kHash, 1);
        break;
      // The hash runs to the end of the input, so a further "#" or "?" is part of it.
      case State::kHash:
      case State::kDone:
        break;
    }
    return std::nullopt;
  }

  std::u32string in_;
  std::vector<Token> tokens_;
  Init result_;
  State state_ = State::kInit;
  std::size_t index_ = 0;
  // Tokens to advance after the current round: 1 normally, 0 when `index_` was set explicitly.
  std::size_t increment_ = 1;
  std::size_t component_start_ = 0;
  int bracket_depth_ = 0;
  // Decided when the protocol ends; it stays false for a relative string.
  bool protocol_is_special_ = false;
};

}  // namespace

// The tokens hold positions in the decoded text, so the parser must receive the very `input` they
// were made from, and `input` may be moved only after tokenizing.
vx::Result<Init> parse_constructor_string(std::string_view text) {
  std::u32string input = unicode::decode_utf8_replacing(text);
  auto tokens = detail::tokenize(input, detail::Policy::kLenient);
  if (!tokens) return vx::err(std::move(tokens).error());
  return ConstructorParser(std::move(input), std::move(*tokens)).run();
}

}  // namespace velmo::urlpattern
