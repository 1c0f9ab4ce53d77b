// A helper's result: a value, or an error text that says what went wrong. Failures travel as
// values between modules; nothing here throws on its own.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace quillmoor {

template <typename T>
class Outcome {
 public:
  static Outcome success(T value) { return Outcome(std::move(value)); }
  static Outcome success() requires std::is_same_v<T, std::monostate> {
    return Outcome(std::monostate{});
  }
  static Outcome failure(std::string message) { return Outcome(Error{std::move(message)}); }

  bool ok() const { return std::holds_alternative<T>(outcome_); }
  T& value() { return std::get<T>(outcome_); }
  const T& value() const { return std::get<T>(outcome_); }
  const std::string& error() const { return std::get<Error>(outcome_).message; }

 private:
  struct Error {
    std::string message;
  };
  explicit Outcome(std::variant<T, Error> outcome) : outcome_(std::move(outcome)) {}

  std::variant<T, Error> outcome_;
};

// The outcome of a step that gives nothing back but may fail.
using Status = Outcome<std::monostate>;

}  // namespace quillmoor
