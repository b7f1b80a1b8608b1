// The hand-off address and its next path. Properties: the next path starts with one "/" and
// never "//"; resolved against the hand-off page, as the browser resolves the redirect that the
// page answers, it stays on API_BASE's origin; the hand-off address is on API_BASE with exactly
// the ticket and the next path in its query, each percent-decoding back to the text given.
#include <string>

#include "build_settings.h"
#include "fuzz_check.h"
#include "shared-signin/url/handoff.h"
#include "url/url.h"

namespace {

std::string percent_decode(std::string_view text) {
  std::string out;
  auto hex = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(hex(text[i + 1]) << 4 | hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::text_of(data, size);
  static const std::string api_origin = velmo::url::parse(velmo::settings::kApiBase)->origin();

  const std::string next = velmo::signin::safe_next_path(input);
  const std::string what =
      "input \"" + fuzz::escaped(input) + "\", next path \"" + fuzz::escaped(next) + "\"";
  FUZZ_CHECK(!next.empty() && next[0] == '/' && next.compare(0, 2, "//") != 0, what);

  const std::string handoff = velmo::signin::session_url("ticket-0123456789abcdef", next);
  auto page = velmo::url::parse(handoff);
  FUZZ_CHECK(page.ok() && page->origin() == api_origin && page->pathname() == "/api/sso/session" &&
                 !page->fragment,
             what + ", hand-off address \"" + fuzz::escaped(handoff) + "\"");
  const std::string expected_query = "ticket=ticket-0123456789abcdef&next=";
  FUZZ_CHECK(page->query && page->query->compare(0, expected_query.size(), expected_query) == 0 &&
                 percent_decode(page->query->substr(expected_query.size())) == next,
             what + ", hand-off address \"" + fuzz::escaped(handoff) + "\"");

  auto target = velmo::url::parse(next, &*page);
  FUZZ_CHECK(target.ok() && target->origin() == api_origin,
             what + " leads to " +
                 (target.ok() ? "\"" + fuzz::escaped(target->href()) + "\"" : "no address"));
  return 0;
}
