// The window-label glob: the first line of the input is a pattern, the rest a label.
// Properties: a pattern without metacharacters matches exactly its own text; "*" followed by
// a pattern never matches less than the pattern alone.
#include "fuzz_check.h"
#include "glob/glob.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::text_of(data, size);
  const std::size_t nl = input.find('\n');
  const std::string_view source = input.substr(0, nl);
  const std::string_view label = nl == std::string_view::npos ? "" : input.substr(nl + 1);

  auto pattern = velmo::glob::Pattern::compile(source);
  if (!pattern) return 0;
  const bool matched = pattern->matches(label);
  if (source.find_first_of("*?[") == std::string_view::npos) {
    FUZZ_CHECK(matched == (source == label),
               "pattern \"" + fuzz::escaped(source) + "\", label \"" + fuzz::escaped(label) + "\"");
  }
  auto starred = velmo::glob::Pattern::compile("*" + std::string(source));
  FUZZ_CHECK(starred.ok(), "pattern \"" + fuzz::escaped(source) + "\" compiles, \"*\" + it not");
  FUZZ_CHECK(!matched || starred->matches(label), "pattern \"" + fuzz::escaped(source) +
                                                      "\" matches \"" + fuzz::escaped(label) +
                                                      "\", \"*\" + it does not");
  return 0;
}
