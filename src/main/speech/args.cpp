/*
 * Shapes a page's speech input into argument vectors: the text is cut by whole characters, the
 * language shortened and the rate rescaled to an integer. The views returned by the cutting
 * functions point into their input, which must outlive them; the argv builders copy them into
 * strings.
 */
#include "main/speech/args.h"

#include <cmath>
#include <limits>

#include "unicode/unicode.h"

namespace velmo::speech {

namespace {

// Length of the UTF-8 sequence starting at s[i] when it is a valid scalar value, else 1.
std::size_t scalar_length(std::string_view s, std::size_t i) {
  // The lead byte proposes a length and the validator confirms it. A stray, truncated or overlong
  // sequence counts as 1, so cut_text's index moves forward on each step.
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = b < 0x80           ? 1
                  : (b >> 5) == 0x6  ? 2
                  : (b >> 4) == 0xE  ? 3
                  : (b >> 3) == 0x1E ? 4
                                     : 0;
  if (n <= 1 || i + n > s.size()) return 1;
  return unicode::is_valid_utf8(s.substr(i, n)) ? n : 1;
}

}  // namespace

std::string_view cut_text(std::string_view text) {
  std::size_t i = 0;
  for (std::size_t chars = 0; i < text.size() && chars < kTtsMaxChars; ++chars) {
    i += scalar_length(text, i);
  }
  return text.substr(0, i);
}

bool is_blank(std::string_view text) {
  if (unicode::is_valid_utf8(text)) return unicode::trim_white_space(text).empty();
  return false;  // invalid bytes are not white space
}

std::int32_t rate_argument(float rate) {
  float r = rate;
  if (r < 0.1f) r = 0.1f;
  if (r > 2.0f) r = 2.0f;
  // NaN fails both comparisons above and reaches this line, ending as rate 0. For ordinary input,
  // 0.5 gives -50, 1.25 gives 25 and 3.0 is clamped to give 100.
  if (std::isnan(r)) r = 1.0f;
  const float x = (r - 1.0f) * 100.0f;
  const float rounded = std::round(x);
  if (rounded >= static_cast<float>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (rounded <= static_cast<float>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(rounded);
}

std::string_view language_argument(std::string_view lang) {
  // "pt-BR" gives "pt"; with no separator, find_first_of returns npos and substr keeps the whole
  // text.
  return lang.substr(0, lang.find_first_of("-_"));
}

std::vector<std::string> speak_argv(std::string_view cut, const std::optional<std::string>& lang,
                                    float rate) {
  std::vector<std::string> argv{kSpeechProgram, "-r", std::to_string(rate_argument(rate))};
  if (lang) {
    argv.emplace_back("-l");
    argv.emplace_back(language_argument(*lang));
  }
  // Ends the options, so text that begins with "-" is taken as text to speak.
  argv.emplace_back("--");
  argv.emplace_back(cut);
  return argv;
}

std::vector<std::string> cancel_argv() {
  return {kSpeechProgram, "-C"};
}

std::vector<std::string> probe_argv() {
  return {"which", kSpeechProgram};
}

}  // namespace velmo::speech
