// The argument vectors of the speech commands, built from what a page asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::speech {

inline constexpr char kSpeechProgram[] = "spd-say";
inline constexpr std::size_t kTtsMaxChars = 400;  // Unicode scalar values

// The first kTtsMaxChars scalar values of `text` (all of it when shorter). Bytes that are not
// valid UTF-8 count one each, so a cut never splits a valid character.
std::string_view cut_text(std::string_view text);

// True when `text` is empty after trimming Unicode white space at both ends.
bool is_blank(std::string_view text);

// spd-say's rate argument for a page rate: clamp to 0.1..2.0, (r - 1) * 100 in 32-bit float
// arithmetic, rounded half away from zero. -90..100.
std::int32_t rate_argument(float rate);

// The language argument: `lang` up to its first "-" or "_".
std::string_view language_argument(std::string_view lang);

// The whole argv of the speaking spd-say: -r R [-l L] -- TEXT, with TEXT already cut.
std::vector<std::string> speak_argv(std::string_view cut, const std::optional<std::string>& lang,
                                    float rate);

// The argv of the cancel run: spd-say -C.
std::vector<std::string> cancel_argv();

// The argv of the probe: which spd-say.
std::vector<std::string> probe_argv();

}  // namespace velmo::speech
