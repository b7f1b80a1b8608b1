// The subset of the WHATWG URL Pattern standard whose patterns use only literal text and `*`:
// constructor-string parsing into components, and component-wise matching of a URL.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "url/url.h"

namespace velmo::urlpattern {

// Component pattern strings, as the standard's URLPatternInit holds them. nullopt: not given.
// `base_url` fills in the components left out before the first given one.
struct Init {
  std::optional<std::string> protocol, username, password, hostname, port, pathname, search, hash;
  std::optional<std::string> base_url;
};

// Parses a constructor string ("https://*.example.com/path?q#h") into its components.
// Any syntax outside literal text and `*` (groups, named parts, regexps, modifiers) is refused.
// When the string names a host and no port, the port is "" (only the default port matches).
vx::Result<Init> parse_constructor_string(std::string_view text);

class Pattern {
 public:
  // Compiles components; a component left out (nullopt) matches anything.
  static vx::Result<Pattern> compile(const Init& init);
  // Parses a constructor string and compiles it; without a base the string must name a protocol.
  static vx::Result<Pattern> from_string(std::string_view text,
                                         std::optional<std::string_view> base_url = std::nullopt);

  // Matches every component of `u` against the compiled components.
  bool matches(const url::Url& u) const;
  // Matches components given piece by piece (canonicalised first); invalid input does not match.
  bool matches(const Init& input) const;
  // Parses `input` as a URL first; a parse failure does not match.
  bool test(std::string_view input) const;
  // True when the protocol component admits `scheme`.
  bool matches_protocol(std::string_view scheme) const;

  // The compiled components as pattern strings, canonicalised ("*" for the left-out ones).
  Init components() const;

 private:
  struct Component {
    std::string source;                 // the component's canonical pattern string
    std::vector<std::string> literals;  // pieces between the `*`s, already canonicalised
    bool any = false;  // "*" alone, or not given; an uncompiled one matches nothing
  };
  Component protocol_, username_, password_, hostname_, port_, pathname_, search_, hash_;
  friend struct PatternAccess;
};

}  // namespace velmo::urlpattern
