// Compiling URL patterns from their components and matching URLs against them.
#include "urlpattern/url_pattern.h"

#include <array>

#include "url/url.h"
#include "urlpattern/canonical.h"
#include "urlpattern/component.h"

namespace velmo::urlpattern {
namespace {

using detail::escape_pattern_string;

enum class Kind { kPattern, kUrl };

bool given(const std::optional<std::string>& s) {
  return s.has_value();
}

// Fills the components that `init` leaves out from its base URL, then canonicalises what an
// input gives (a pattern keeps its text: its literal runs are canonicalised when compiled).
vx::Result<Init> process_init(const Init& init, Kind kind) {
  Init r;
  if (kind == Kind::kUrl) r = Init{"", "", "", "", "", "", "", "", std::nullopt};
  auto from_base = [kind](std::string s) {
    return kind == Kind::kPattern ? escape_pattern_string(s) : s;
  };
  std::optional<url::Url> base;
  if (init.base_url) {
    auto b = url::parse(*init.base_url);
    if (!b) return vx::err("invalid base URL: " + *init.base_url);
    base = std::move(*b);
    const bool p = given(init.protocol), h = given(init.hostname), o = given(init.port);
    const bool u = given(init.username), w = given(init.password), a = given(init.pathname);
    const bool s = given(init.search), f = given(init.hash);
    if (!p) r.protocol = from_base(base->scheme);
    if (kind != Kind::kPattern && !p && !h && !o && !u) r.username = from_base(base->username);
    if (kind != Kind::kPattern && !p && !h && !o && !u && !w) {
      r.password = from_base(base->password);
    }
    if (!p && !h) r.hostname = from_base(base->hostname());
    if (!p && !h && !o) r.port = base->port_text();
    if (!p && !h && !o && !a) r.pathname = from_base(base->pathname());
    if (!p && !h && !o && !a && !s) r.search = from_base(base->query.value_or(""));
    if (!p && !h && !o && !a && !s && !f) r.hash = from_base(base->fragment.value_or(""));
  }
  const bool url_kind = kind == Kind::kUrl;
  if (init.protocol) {
    std::string v = *init.protocol;
    if (!v.empty() && v.back() == ':') v.pop_back();
    if (url_kind) {
      auto c = detail::canonical_protocol(v);
      if (!c) return vx::err(std::move(c).error());
      v = std::move(*c);
    }
    r.protocol = std::move(v);
  }
  if (init.username)
    r.username = url_kind ? detail::canonical_userinfo(*init.username) : *init.username;
  if (init.password)
    r.password = url_kind ? detail::canonical_userinfo(*init.password) : *init.password;
  if (init.hostname) {
    if (url_kind) {
      auto c = detail::canonical_hostname(*init.hostname);
      if (!c) return vx::err(std::move(c).error());
      r.hostname = std::move(*c);
    } else {
      r.hostname = *init.hostname;
    }
  }
  if (init.port) {
    if (url_kind) {
      auto c = detail::canonical_port(*init.port, r.protocol.value_or(""));
      if (!c) return vx::err(std::move(c).error());
      r.port = std::move(*c);
    } else {
      r.port = *init.port;
    }
  }
  if (init.pathname) {
    std::string v = *init.pathname;
    const bool absolute =
        !v.empty() && (v[0] == '/' || (!url_kind && v.size() >= 2 && v[0] == '\\' && v[1] == '/'));
    if (base && !base->opaque_path && !absolute) {
      const std::string base_path = from_base(base->pathname());
      const std::size_t slash = base_path.rfind('/');
      if (slash != std::string::npos) v = base_path.substr(0, slash + 1) + v;
    }
    if (url_kind) {
      const std::string& protocol = *r.protocol;
      v = protocol.empty() || url::is_special_scheme(protocol)
              ? detail::canonical_pathname(v)
              : detail::canonical_opaque_pathname(v);
    }
    r.pathname = std::move(v);
  }
  if (init.search) {
    std::string_view v = *init.search;
    if (!v.empty() && v[0] == '?') v.remove_prefix(1);
    r.search = url_kind ? detail::canonical_search(v) : std::string(v);
  }
  if (init.hash) {
    std::string_view v = *init.hash;
    if (!v.empty() && v[0] == '#') v.remove_prefix(1);
    r.hash = url_kind ? detail::canonical_hash(v) : std::string(v);
  }
  return r;
}

constexpr std::array<const char*, 6> kSpecialSchemes = {"ftp",   "file", "http",
                                                        "https", "ws",   "wss"};

}  // namespace

struct PatternAccess {
  static vx::Status set(Pattern::Component& c, const std::string& pattern,
                        const detail::Encoder& encode, char32_t prefix) {
    auto compiled = detail::compile_component(pattern, encode, prefix);
    if (!compiled) return vx::err(std::move(compiled).error());
    c.source = std::move(compiled->pattern_string);
    c.literals = std::move(compiled->literals);
    c.any = c.literals.size() == 2 && c.literals[0].empty() && c.literals[1].empty();
    return {};
  }
  static bool match(const Pattern::Component& c, std::string_view value) {
    return c.any || (!c.literals.empty() && detail::match_literals(c.literals, value));
  }
};

vx::Result<Pattern> Pattern::compile(const Init& init) {
  auto processed = process_init(init, Kind::kPattern);
  if (!processed) return vx::err(std::move(processed).error());
  Init& p = *processed;
  for (auto* f : {&p.protocol, &p.username, &p.password, &p.hostname, &p.port, &p.pathname,
                  &p.search, &p.hash}) {
    if (!*f) *f = "*";
  }
  if (url::is_special_scheme(*p.protocol)) {
    const auto def = url::default_port(*p.protocol);
    if (def && *p.port == std::to_string(*def)) p.port = "";
  }

  using Encoded = vx::Result<std::string>;
  const detail::Encoder protocol = [](std::string_view v) { return detail::canonical_protocol(v); };
  const detail::Encoder userinfo = [](std::string_view v) -> Encoded {
    return detail::canonical_userinfo(v);
  };
  const detail::Encoder hostname =
      detail::is_ipv6_hostname_pattern(*p.hostname)
          ? detail::Encoder([](std::string_view v) { return detail::canonical_ipv6_hostname(v); })
          : detail::Encoder([](std::string_view v) { return detail::canonical_hostname(v); });
  // A literal default port of a literal special protocol canonicalises to "".
  const detail::Encoder port = [&p](std::string_view v) {
    return detail::canonical_port(v, *p.protocol);
  };
  const detail::Encoder path = [](std::string_view v) -> Encoded {
    return detail::canonical_pathname(v);
  };
  const detail::Encoder opaque_path = [](std::string_view v) -> Encoded {
    return detail::canonical_opaque_pathname(v);
  };
  const detail::Encoder search = [](std::string_view v) -> Encoded {
    return detail::canonical_search(v);
  };
  const detail::Encoder hash = [](std::string_view v) -> Encoded {
    return detail::canonical_hash(v);
  };

  Pattern out;
  vx::Status s;
  if (!(s = PatternAccess::set(out.protocol_, *p.protocol, protocol, 0))) return vx::err(s.error());
  if (!(s = PatternAccess::set(out.username_, *p.username, userinfo, 0))) return vx::err(s.error());
  if (!(s = PatternAccess::set(out.password_, *p.password, userinfo, 0))) return vx::err(s.error());
  if (!(s = PatternAccess::set(out.hostname_, *p.hostname, hostname, 0))) return vx::err(s.error());
  if (!(s = PatternAccess::set(out.port_, *p.port, port, 0))) return vx::err(s.error());
  bool special = false;
  for (const char* scheme : kSpecialSchemes) special = special || out.matches_protocol(scheme);
  s = special ? PatternAccess::set(out.pathname_, *p.pathname, path, '/')
              : PatternAccess::set(out.pathname_, *p.pathname, opaque_path, 0);
  if (!s) return vx::err(s.error());
  if (!(s = PatternAccess::set(out.search_, *p.search, search, 0))) return vx::err(s.error());
  if (!(s = PatternAccess::set(out.hash_, *p.hash, hash, 0))) return vx::err(s.error());
  return out;
}

vx::Result<Pattern> Pattern::from_string(std::string_view text,
                                         std::optional<std::string_view> base_url) {
  auto init = parse_constructor_string(text);
  if (!init) return vx::err(std::move(init).error());
  if (!base_url && !init->protocol) {
    return vx::err("URL pattern names no protocol and has no base URL: " + std::string(text));
  }
  if (base_url) init->base_url = std::string(*base_url);
  return compile(*init);
}

bool Pattern::matches_protocol(std::string_view scheme) const {
  return PatternAccess::match(protocol_, scheme);
}

bool Pattern::matches(const url::Url& u) const {
  return PatternAccess::match(protocol_, u.scheme) && PatternAccess::match(username_, u.username) &&
         PatternAccess::match(password_, u.password) &&
         PatternAccess::match(hostname_, u.hostname()) &&
         PatternAccess::match(port_, u.port_text()) &&
         PatternAccess::match(pathname_, u.pathname()) &&
         PatternAccess::match(search_, u.query.value_or("")) &&
         PatternAccess::match(hash_, u.fragment.value_or(""));
}

bool Pattern::matches(const Init& input) const {
  auto in = process_init(input, Kind::kUrl);
  if (!in) return false;
  return PatternAccess::match(protocol_, *in->protocol) &&
         PatternAccess::match(username_, *in->username) &&
         PatternAccess::match(password_, *in->password) &&
         PatternAccess::match(hostname_, *in->hostname) && PatternAccess::match(port_, *in->port) &&
         PatternAccess::match(pathname_, *in->pathname) &&
         PatternAccess::match(search_, *in->search) && PatternAccess::match(hash_, *in->hash);
}

bool Pattern::test(std::string_view input) const {
  auto u = url::parse(input);
  return u && matches(*u);
}

Init Pattern::components() const {
  return Init{protocol_.source, username_.source, password_.source, hostname_.source, port_.source,
              pathname_.source, search_.source,   hash_.source,     std::nullopt};
}

}  // namespace velmo::urlpattern
