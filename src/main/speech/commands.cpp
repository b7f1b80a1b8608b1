#include "main/speech/commands.h"

#include "main/process/child.h"
#include "main/speech/args.h"

namespace velmo::speech {

namespace {

// Main thread only (sync commands), so plain flags suffice.
bool probed = false;
bool available = false;

void cancel_speech() {
  // Whether it starts or how it ends does not matter: speaking goes on either way.
  (void)process::run_and_wait(speech::cancel_argv(), /*quiet=*/false);
}

}  // namespace

std::optional<std::string> spd_say_available() {
  auto found = process::run_and_wait(speech::probe_argv(), /*quiet=*/true);
  if (found && *found) return std::string(speech::kSpeechProgram);
  return std::nullopt;
}

bool tts_available() {
  if (!probed) {
    available = spd_say_available().has_value();
    probed = true;
  }
  return available;
}

vx::Status tts_speak(const std::string& text, const std::optional<std::string>& lang, float rate) {
  if (!spd_say_available()) return vx::err("no tts backend");
  const std::string_view cut = speech::cut_text(text);
  if (speech::is_blank(cut)) return {};
  cancel_speech();
  return process::start_detached(speech::speak_argv(cut, lang, rate), /*quiet=*/true);
}

void tts_stop() {
  if (spd_say_available()) cancel_speech();
}

}  // namespace velmo::speech
