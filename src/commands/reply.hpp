// A command's answer: success with a JSON value, or failure with a JSON value (a CommandError
// object or one of the plain texts).
#pragma once

#include <expected>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "common/try.hpp"

namespace zuvo::commands {

struct Reply {
  bool ok = true;
  nlohmann::ordered_json value;

  Reply() = default;
  Reply(bool ok, nlohmann::ordered_json value) : ok(ok), value(std::move(value)) {}
  // What TRY hands back from a command: the error is its answer.
  Reply(std::unexpected<CommandError> failure) : Reply(error(failure.error())) {}

  static Reply success(nlohmann::ordered_json value = nullptr) { return {true, std::move(value)}; }
  static Reply error(const CommandError& error) { return {false, error.to_json()}; }
  static Reply plain_failure(std::string text) { return {false, std::move(text)}; }
};

// Turns a subsystem result into an answer; the value converts through nlohmann's to_json.
template <typename T>
Reply reply(const Result<T>& result) {
  if (!result) return Reply::error(result.error());
  return Reply::success(nlohmann::ordered_json(*result));
}

inline Reply reply(const Status& status) {
  if (!status) return Reply::error(status.error());
  return Reply::success();
}

}  // namespace zuvo::commands
