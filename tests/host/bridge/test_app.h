// The test host: one App built from a small test context, run on the main thread, with the tests
// on a worker thread. Pages report to the tests through the bridge itself (command "report").
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/app.h"

namespace test {

using nlohmann::json;

// What the test command handler saw, shared with the test thread.
class Recorder {
 public:
  void add_report(json report);
  void add_dispatch(std::string command);
  // Waits until a report with {"tag": tag} arrives; nullopt after `timeout`.
  std::optional<json> wait_report(const std::string& tag,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(15));
  std::vector<std::string> dispatched() const;

 private:
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::vector<json> reports_;
  std::vector<std::string> dispatched_;
};

Recorder& recorder();
host::App& app();

// Opens a window labelled `label` showing `html` as if served from `base` (an https origin or
// anything else WebKit accepts as base URI).
std::shared_ptr<host::Window> open_page(const std::string& label, const std::string& html,
                                        const std::string& base = "https://app.velmo.ir/test");
void close_all_windows();

}  // namespace test
