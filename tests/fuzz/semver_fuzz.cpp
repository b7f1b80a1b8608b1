// Semantic version text. Property: a text that parses is written back from its parts unchanged
// (the grammar has no second spelling of a version: no leading zeros, no empty identifiers).
#include <string>

#include "fuzz_check.h"
#include "semver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  auto v = config::detail::parse_semver(text);
  if (!v) return 0;
  std::string written =
      std::to_string(v->major) + "." + std::to_string(v->minor) + "." + std::to_string(v->patch);
  if (!v->pre.empty()) written += "-" + v->pre;
  if (!v->build.empty()) written += "+" + v->build;
  FUZZ_CHECK(written == text,
             "\"" + fuzz::escaped(text) + "\" is read as \"" + fuzz::escaped(written) + "\"");
  return 0;
}
