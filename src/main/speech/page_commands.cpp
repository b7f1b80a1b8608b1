#include "main/speech/page_commands.h"

#include "host/args.h"
#include "main/commands/answer.h"
#include "main/speech/commands.h"

namespace velmo::speech {

void tts_stop_command(host::Request& request, host::App&) {
  tts_stop();
  request.answer.resolve(nullptr);
}

void tts_speak_command(host::Request& request, host::App&) {
  auto text = host::args::required_string(request, "text");
  if (!text) return request.answer.reject(text.error());
  auto lang = host::args::optional_string(request, "lang");
  if (!lang) return request.answer.reject(lang.error());
  auto rate = host::args::rate(request, "rate");
  if (!rate) return request.answer.reject(rate.error());
  commands::answer(request, tts_speak(*text, *lang, *rate));
}

void tts_available_command(host::Request& request, host::App&) {
  request.answer.resolve(tts_available());
}

}  // namespace velmo::speech
