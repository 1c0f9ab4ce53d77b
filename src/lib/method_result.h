// The outcome of one method handler: a JSON value, or an error message.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "json/json.h"

namespace quillmoor {

class MethodResult {
 public:
  static MethodResult success(Json value) { return MethodResult(std::move(value)); }
  static MethodResult failure(std::string message) { return MethodResult(Error{std::move(message)}); }

  bool ok() const { return std::holds_alternative<Json>(outcome_); }
  const Json& value() const { return std::get<Json>(outcome_); }
  const std::string& error() const { return std::get<Error>(outcome_).message; }

 private:
  struct Error {
    std::string message;
  };
  explicit MethodResult(std::variant<Json, Error> outcome) : outcome_(std::move(outcome)) {}

  std::variant<Json, Error> outcome_;
};

}  // namespace quillmoor
