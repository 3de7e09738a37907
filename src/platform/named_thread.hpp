// Detached threads with a name that `ps` and debuggers show.
#pragma once

#include <pthread.h>

#include <string>
#include <system_error>
#include <thread>

#include "common/command_error.hpp"

namespace zuvo::platform {

// Linux keeps 15 bytes of a thread's name; the rest is cut.
inline void name_this_thread(const std::string& name) {
  ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
}

// Starts `body` on a detached thread named `name`; a thread that cannot be started is the
// Terminal error with the system's text, and `body` is dropped unrun.
template <typename Body>
Status start_named_thread(std::string name, Body body) {
  try {
    std::thread([name = std::move(name), body = std::move(body)]() mutable {
      name_this_thread(name);
      body();
    }).detach();
  } catch (const std::system_error& error) {
    return fail(CommandError::terminal(error.code().message()));
  }
  return {};
}

}  // namespace zuvo::platform
