// The WHATWG URL parser, alone and against bases of each kind. Property: a parsed URL's href
// parses again, to the same href (the serialiser and the parser agree).
#include <array>

#include "fuzz_check.h"
#include "url/url.h"

namespace {

const std::array<velmo::url::Url, 4>& bases() {
  static const std::array<velmo::url::Url, 4> b = [] {
    auto must = [](std::string_view text) {
      auto u = velmo::url::parse(text);
      if (!u) std::abort();
      return *u;
    };
    return std::array<velmo::url::Url, 4>{must("https://user:pass@example.org:8080/a/b/c?q=1#f"),
                                          must("file:///C:/dir/file"), must("sc://host/p1/p2"),
                                          must("data:text/plain,opaque")};
  }();
  return b;
}

void check(const vx::Result<velmo::url::Url>& u, std::string_view input) {
  if (!u) return;
  const std::string href = u->href();
  auto again = velmo::url::parse(href);
  FUZZ_CHECK(again.ok(), "input \"" + fuzz::escaped(input) + "\" gave href \"" +
                             fuzz::escaped(href) + "\", which does not parse: " + again.error());
  FUZZ_CHECK(again->href() == href, "input \"" + fuzz::escaped(input) + "\": href \"" +
                                        fuzz::escaped(href) + "\" parses to \"" +
                                        fuzz::escaped(again->href()) + "\"");
  // The getters must hold for any URL the parser makes.
  (void)u->origin();
  (void)u->protocol();
  (void)u->host_port();
  (void)u->pathname();
  (void)u->search();
  (void)u->hash();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::text_of(data, size);
  check(velmo::url::parse(input), input);
  for (const velmo::url::Url& base : bases()) check(velmo::url::parse(input, &base), input);
  return 0;
}
