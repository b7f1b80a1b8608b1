#include "host/request.h"

#include <mutex>

#include "script_json.h"

namespace host {

// One channel, shared by every copy of an Answer. The sink runs at most once.
struct Answer::State {
  std::mutex mutex;
  Sink sink;
  bool answered = false;

  Sink take() {
    std::lock_guard lock(mutex);
    if (answered) return nullptr;
    answered = true;
    return std::move(sink);
  }

  ~State() {
    // Dropped unanswered: the page's call must not wait forever.
    if (!answered && sink) {
      try {
        sink(false, "\"the command ended without an answer\"");
      } catch (...) {
      }
    }
  }
};

Answer::Answer(Sink sink) : state_(std::make_shared<State>()) {
  state_->sink = std::move(sink);
}

void Answer::resolve(const Json& value) const {
  if (!state_) return;
  if (auto sink = state_->take()) sink(true, detail::to_script_json(value));
}

void Answer::reject(const std::string& text) const {
  if (!state_) return;
  if (auto sink = state_->take()) {
    sink(false, js_string_literal(text));
  }
}

}  // namespace host
