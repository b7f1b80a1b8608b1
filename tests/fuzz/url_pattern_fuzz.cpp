// URL patterns: the first line of the input is a constructor string, the rest a URL to test it
// on. No oracle beyond the parser's own: testing a text is matching the URL it parses to.
#include "fuzz_check.h"
#include "urlpattern/url_pattern.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::text_of(data, size);
  const std::size_t nl = input.find('\n');
  const std::string_view source = input.substr(0, nl);
  const std::string_view subject = nl == std::string_view::npos ? "" : input.substr(nl + 1);

  (void)velmo::urlpattern::parse_constructor_string(source);
  auto pattern = velmo::urlpattern::Pattern::from_string(source);
  auto based = velmo::urlpattern::Pattern::from_string(source, "https://example.org/base/");
  const auto subject_url = velmo::url::parse(subject);
  for (auto* p : {&pattern, &based}) {
    if (!p->ok()) continue;
    const bool tested = (*p)->test(subject);
    FUZZ_CHECK(tested == (subject_url.ok() && (*p)->matches(*subject_url)),
               "pattern \"" + fuzz::escaped(source) + "\", URL \"" + fuzz::escaped(subject) + "\"");
    (void)(*p)->matches_protocol(subject);
    (void)(*p)->components();
  }
  return 0;
}
