// The speech commands as the dispatcher runs them: sync, on the main thread.
#pragma once

#include "host/app.h"
#include "host/request.h"

namespace velmo::speech {

// tts_stop: null, also without a speech program.
void tts_stop_command(host::Request& request, host::App& app);
// tts_speak {text, lang?, rate?}: null, "no tts backend" or the start failure's text.
void tts_speak_command(host::Request& request, host::App& app);
// tts_available: true or false, probed once per process.
void tts_available_command(host::Request& request, host::App& app);

}  // namespace velmo::speech
