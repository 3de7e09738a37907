// An engine's own thread: a pass every tick and, between ticks, whenever its wake is raised. The
// owner holds the thread; stopping it (or dropping it) waits for the pass under way, and nothing of
// the thread is left.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "common/command_error.hpp"
#include "platform/pass_wake.hpp"

namespace zuvo::platform {

class TickThread {
 public:
  // `early` is true for a pass the wake asked for; the tick's deadline then stays where it was.
  using Pass = std::function<void(bool early)>;

  // Starts the thread named `name` with its first pass a tick from now; the Terminal error with the
  // system's text when it cannot start. Without a wake the thread passes on the tick alone.
  static Result<std::unique_ptr<TickThread>> start(std::string name, std::chrono::milliseconds tick,
                                                   std::shared_ptr<PassWake> wake, Pass pass);

  struct Control;
  class Key {
    friend class TickThread;
    Key() = default;
  };
  // Only `start` makes one.
  TickThread(Key, std::shared_ptr<Control> control);
  TickThread(const TickThread&) = delete;
  TickThread& operator=(const TickThread&) = delete;
  ~TickThread() { stop(); }

  // Returns once the thread has ended; a pass under way runs to its end first. Called from a pass
  // (its engine dropped there), the thread ends after that pass instead.
  void stop();

 private:
  // Shared with the thread, so a pass that ends its own owner leaves the thread what it reads.
  std::shared_ptr<Control> control_;
  std::thread thread_;
};

}  // namespace zuvo::platform
