// A small expected-style result: a value or an error, never an exception.
// Used at every boundary where a failure must travel as a value (C callbacks, threads, commands).
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace vx {

// Wraps an error value so that Result<T, E> can be built from it unambiguously, also when T == E.
template <class E>
struct Err {
  // A constructor rather than an aggregate: parenthesised aggregate initialisation (vx::Err(e))
  // is not in every compiler's C++20 yet.
  explicit Err(E e) : error(std::move(e)) {}
  E error;
};
template <class E>
Err(E) -> Err<E>;
inline Err<std::string> err(std::string message) {
  return Err<std::string>{std::move(message)};
}

template <class T, class E = std::string>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  template <class U, class = std::enable_if_t<std::is_constructible_v<E, U>>>
  Result(Err<U> e) : v_(std::in_place_index<1>, E(std::move(e.error))) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const E& error() const& { return std::get<1>(v_); }
  E&& error() && { return std::get<1>(std::move(v_)); }

  template <class U>
  T value_or(U&& fallback) const& {
    return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
  }

 private:
  std::variant<T, E> v_;
};

// Success with no value.
struct Ok {};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(Ok) {}
  template <class U, class = std::enable_if_t<std::is_constructible_v<E, U>>>
  Result(Err<U> e) : failed_(true), e_(std::move(e.error)) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const E& error() const& { return e_; }
  E&& error() && { return std::move(e_); }

 private:
  bool failed_ = false;
  E e_{};
};

using Status = Result<void>;

}  // namespace vx
