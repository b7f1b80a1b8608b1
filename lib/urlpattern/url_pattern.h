// The subset of the WHATWG URL Pattern standard whose patterns use only literal text and `*`:
// constructor-string parsing into components, and component-wise matching of a URL.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "url/url.h"

namespace urlpattern {

// Component pattern strings, as the standard's URLPatternInit holds them. nullopt: not given.
struct Init {
  std::optional<std::string> protocol, username, password, hostname, port, pathname, search, hash;
};

// Parses a constructor string ("https://*.example.com/path?q#h") into its components.
// Any syntax outside literal text and `*` (groups, named parts, regexps, modifiers) is refused.
vx::Result<Init> parse_constructor_string(std::string_view text);

class Pattern {
 public:
  // Compiles components; a component left out (nullopt) matches anything.
  static vx::Result<Pattern> compile(const Init& init);

  // Matches every component of `u` against the compiled components.
  bool matches(const url::Url& u) const;
  // Parses `input` as a URL first; a parse failure does not match.
  bool test(std::string_view input) const;

 private:
  struct Component {
    std::string source;                  // the component pattern as given
    std::vector<std::string> literals;   // pieces between the `*`s, already canonicalised
    bool any = true;                     // "*" alone, or not given
  };
  Component protocol_, username_, password_, hostname_, port_, pathname_, search_, hash_;
  friend struct PatternAccess;
};

}  // namespace urlpattern
