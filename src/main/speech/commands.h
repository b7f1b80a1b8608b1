// The speech commands: native text-to-speech through the desktop's `spd-say`, found through PATH.
// All run on the main thread (sync commands); the probe and the cancel run are waited for there.
#pragma once

#include <optional>
#include <string>

#include "base/result.h"

namespace velmo::speech {

// Probes with `which spd-say`; the program name when it succeeds, else none.
std::optional<std::string> spd_say_available();

// Whether speech is possible. Probes on the first call only; later calls answer that result.
bool tts_available();

// Speaks the first 400 characters of `text` after cancelling current speech. Errors: "no tts
// backend", or the start failure's display text.
vx::Status tts_speak(const std::string& text, const std::optional<std::string>& lang, float rate);

// Cancels current speech when a speech program is present. Never fails.
void tts_stop();

}  // namespace velmo::speech
