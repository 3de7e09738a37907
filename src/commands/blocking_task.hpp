// The blocking part of a command, which already runs on the runtime's pool: anything it throws
// still answers the command, as a failed background task. The dispatcher answers the same for any
// wrapper that throws, so new wrappers call their work directly.
#pragma once

#include <exception>
#include <string>

#include "common/command_error.hpp"

namespace zuvo::commands {

template <typename Work>
auto blocking_task(Work&& work) -> decltype(work()) {
  try {
    return work();
  } catch (const std::exception& error) {
    return fail(CommandError::internal(std::string("background task failed: ") + error.what()));
  }
}

}  // namespace zuvo::commands
