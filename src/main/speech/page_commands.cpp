/*
 * Adapts the speech functions to the dispatcher: each body calls its function on the calling
 * thread and answers the request before it returns.
 */
#include "main/speech/page_commands.h"

#include "host/args.h"
#include "main/speech/commands.h"

namespace velmo::speech {

void tts_stop_command(host::Request& request, host::App&) {
  tts_stop();
  request.answer.resolve(nullptr);
}

void tts_speak_command(host::Request& request, host::App&) {
  host::args::Reader in(request);
  auto text = in.required_string("text");
  auto lang = in.optional_string("lang");
  auto rate = in.rate("rate");
  // One check covers the three reads above, so a bad argument is rejected before any speech
  // program starts.
  if (!in) return request.answer.reject(in.error());
  host::answer_with(request.answer, tts_speak(text, lang, rate));
}

void tts_available_command(host::Request& request, host::App&) {
  request.answer.resolve(tts_available());
}

}  // namespace velmo::speech
