// Error values: a message, an optional wrapped cause, and an identity.
//
// Failures are returned, never thrown. An Error made by New() is a distinct
// identity; a sentinel such as convert::ErrPasswordProtected is one such value
// kept in a global, and Is() walks the cause chain comparing identities, so a
// caller can recognise a sentinel however many times it was wrapped. Wrap()
// builds "context: cause" texts (the %w of the message formats).
//
// Result<T> carries either a value or an Error, shaped like std::expected so
// that moving to it later is mechanical. Result<void> is a plain status.
#pragma once

#include <cstdarg>
#include <memory>
#include <string>
#include <utility>
#include <variant>

namespace base {

class Error {
 public:
  // A new error with its own identity.
  static Error New(std::string message);
  // A new error whose message is `message` and whose cause is `cause`. The
  // message normally already contains the cause's text (see Wrapf).
  static Error Wrap(std::string message, const Error& cause);

  const std::string& message() const;
  // The wrapped cause, or nullptr.
  const Error* cause() const;
  // True when this error or any error in its cause chain has the identity of `target`.
  bool Is(const Error& target) const;
  // Same identity (not the same text).
  bool operator==(const Error& other) const { return node_ == other.node_; }

 private:
  struct Node {
    std::string message;
    std::shared_ptr<const Error> cause;
  };
  explicit Error(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  std::shared_ptr<const Node> node_;
};

// printf-style formatting into a std::string.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string VFormat(const char* fmt, va_list args);

// An error with a printf-style message.
Error Errorf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Wraps `cause`: every "%w" in `fmt` becomes the cause's message; other
// printf directives take the extra arguments. Wrapf("malformed DOCX: %w", err).
Error Wrapf(const Error& cause, const char* fmt, ...);

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T value_or(T fallback) const { return ok() ? value() : std::move(fallback); }

  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::make_shared<Error>(std::move(error))) {}  // NOLINT

  bool ok() const { return error_ == nullptr; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *error_; }

 private:
  std::shared_ptr<const Error> error_;
};

using Status = Result<void>;
inline Status Ok() { return Status(); }

}  // namespace base
