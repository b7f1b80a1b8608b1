// One page command as the host hands it to a handler: name, payload, caller, the access entries
// that admitted it, and the one-shot answer channel back to the page's pending call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "host/context.h"

namespace host {

using Json = nlohmann::json;

// The argument the page passed: a JSON value, or raw bytes (the page's raw-bytes payload form).
struct Payload {
  std::variant<Json, std::vector<std::uint8_t>> value;

  bool is_raw() const { return value.index() == 1; }
  const Json* json() const { return std::get_if<Json>(&value); }
  const std::vector<std::uint8_t>* bytes() const {
    return std::get_if<std::vector<std::uint8_t>>(&value);
  }
};

// The channel back to the page. Exactly one of resolve/reject takes effect; later calls are
// ignored. Copies share one channel; it may be used from any thread (the reply is sent on the main
// thread). A channel dropped without an answer rejects the page's call, so a page never waits
// forever.
class Answer {
 public:
  using Sink = std::function<void(bool ok, std::string body_json)>;
  Answer() = default;
  explicit Answer(Sink sink);

  void resolve(const Json& value) const;       // page's promise resolves with `value`
  void reject(const std::string& text) const;  // page's promise rejects with `text`
  explicit operator bool() const { return static_cast<bool>(state_); }

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Answers with the result's value (null for a Status), or rejects with its error text.
template <class T>
void answer_with(const Answer& answer, const vx::Result<T>& result) {
  if (!result) return answer.reject(result.error());
  if constexpr (std::is_void_v<T>) {
    answer.resolve(nullptr);
  } else {
    answer.resolve(*result);
  }
}

class WebView;  // host/webview.h: a handle to a web view and the window that holds it

struct Caller {
  std::string window_label;
  std::string webview_label;
  std::shared_ptr<WebView> webview;  // the calling web view (and through it, its window)
};

struct Request {
  std::string command;
  Payload payload;
  Caller caller;
  Answer answer;
  std::vector<const AccessEntry*>
      entries;  // the entries that admitted the call (read-only context)
};

class App;  // host/app.h

// The application's command handler, called on the main thread with the app the request belongs
// to, as the built-in groups are. It returns true when it takes the request (it then owns the
// request and must answer it exactly once, maybe later from another thread); false when it does not
// know the name, leaving the request untouched so that the host answers "not found".
using CommandHandler = std::function<bool(Request&& request, App& app)>;

}  // namespace host
