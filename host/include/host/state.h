// Managed state: at most one value per type, registered once (usually by the setup step) and read
// by commands from any thread. Values live as long as the app and are never replaced or removed,
// so the pointers handed out stay valid; a value that needs locking brings its own lock.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>
#include <utility>

namespace host {

class StateStore {
 public:
  // Builds a T from `args` and keeps it, unless a T is held already: then nothing is built and the
  // held value stays. True when the new value was stored.
  template <class T, class... Args>
  bool manage(Args&&... args) {
    std::lock_guard lock(mutex_);
    const std::type_index key(typeid(T));
    if (values_.count(key)) return false;
    // Built before it is entered, so a constructor that throws leaves nothing behind.
    std::shared_ptr<void> value = std::make_shared<T>(std::forward<Args>(args)...);
    values_.emplace(key, std::move(value));
    return true;
  }

  // The held T, or nullptr when none was registered.
  template <class T>
  T* get() const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace host
