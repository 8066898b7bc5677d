// Errors as values: Result<T, E> holds either a value or an error (a text by default).
// A small stand-in for std::expected, which C++20 does not have.
#pragma once

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace base {

// Wrapping the error lets Result tell it from a value even when T and E are the same type, as in
// Result<std::string>.
template <class E>
struct Failure {
  E error;
};

// fail("text") builds the error side of any Result<T, std::string>.
inline Failure<std::string> fail(std::string error) {
  return {std::move(error)};
}
// Keeps the error's own decayed type, for a Result whose E is not std::string.
template <class E>
Failure<std::decay_t<E>> fail_with(E&& error) {
  return {std::forward<E>(error)};
}

template <class T, class E = std::string>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  // Lets values merely convertible to T construct a Result, such as a const char* for
  // Result<std::string>; excluding Result itself leaves copies and moves to the implicit
  // constructors.
  template <class U, class = std::enable_if_t<std::is_convertible_v<U, T> &&
                                              !std::is_same_v<std::decay_t<U>, Result>>>
  Result(U&& value) : v_(std::in_place_index<0>, T(std::forward<U>(value))) {}
  // Any Failure<F> with F convertible to E is accepted, so the Failure<std::string> from fail()
  // fits every Result<T, std::string>.
  template <class F, class = std::enable_if_t<std::is_convertible_v<F, E>>>
  Result(Failure<F> f) : v_(std::in_place_index<1>, E(std::move(f.error))) {}

  // Alternative 0 of the variant holds the value, alternative 1 the error.
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    // Only asserted; with NDEBUG, std::get on the wrong alternative throws std::bad_variant_access
    // instead.
    assert(ok());
    return std::get<0>(v_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(v_);
  }
  // The rvalue overload moves the value out, which is how a move-only T is taken.
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(v_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const E& error() const& {
    assert(!ok());
    return std::get<1>(v_);
  }
  E&& error() && {
    assert(!ok());
    return std::get<1>(std::move(v_));
  }

  template <class U>
  T value_or(U&& fallback) const& {
    // The fallback is converted to T only on the error path.
    return ok() ? std::get<0>(v_) : T(std::forward<U>(fallback));
  }

 private:
  std::variant<T, E> v_;
};

// The void form keeps just a flag and an error; a default-constructed one means success.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  template <class F, class = std::enable_if_t<std::is_convertible_v<F, E>>>
  Result(Failure<F> f) : error_(E(std::move(f.error))), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const E& error() const& {
    assert(!ok_);
    return error_;
  }
  E&& error() && {
    assert(!ok_);
    return std::move(error_);
  }

 private:
  // Left default-constructed while ok, so E must be default constructible here.
  E error_{};
  bool ok_ = true;
};

using Status = Result<void>;

}  // namespace base
