// A child of `spawn_piped` shared by the thread that reaps it and the threads that may kill it:
// its pid stays reserved until it is reaped, so a kill never reaches a stranger.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/unique_fd.hpp"

namespace zuvo::platform {

class OwnedChild {
 public:
  explicit OwnedChild(pid_t pid) : pid_(pid) {}
  OwnedChild(const OwnedChild&) = delete;
  OwnedChild& operator=(const OwnedChild&) = delete;

  pid_t pid() const { return pid_; }
  bool exited() const;
  // SIGKILL to its session and the descendants recorded just before; nothing once reaped.
  void kill();
  // Whether it ended within `limit` (polled, so any thread may ask).
  bool exits_within(std::chrono::milliseconds limit) const;
  // Blocks until it ended, kills what it left running in its session, reaps it and answers its
  // exit code as a shell reports it (128 + signal); none when it cannot be had. Called once.
  std::optional<std::int32_t> wait_and_reap();
  // A descriptor that turns readable when the child ends, for poll; empty when the system has none.
  // Taken before the child can be reaped, so it never names a stranger.
  UniqueFd open_exit_fd() const;

 private:
  mutable std::mutex mutex_;
  const pid_t pid_;
  bool reaped_ = false;
};

}  // namespace zuvo::platform
