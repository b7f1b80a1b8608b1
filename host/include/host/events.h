// App events: named JSON messages from the host (any thread) or a page to the pages that listen
// for the name (through the event group) and to the host's own listeners.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace host {

// Event names: non-empty, ASCII letters, digits and '-', '/', ':', '_' (so "app://ready" is one).
bool is_valid_event_name(std::string_view name);

using EventHandler = std::function<void(const nlohmann::json& payload)>;
using ListenerId = std::uint64_t;

}  // namespace host
