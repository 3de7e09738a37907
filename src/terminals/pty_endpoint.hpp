// The program's side of a session's pty as the back end uses it: writes that never block their
// caller forever, resizes, and the child to kill. Shared by the registry entry, the reader and the
// forwarder; the master closes when the last of them lets go.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "common/command_error.hpp"
#include "platform/unique_fd.hpp"

namespace zuvo::terminals {

inline constexpr std::chrono::milliseconds kWriteStall{2000};

class PtyEndpoint {
 public:
  explicit PtyEndpoint(platform::UniqueFd master) : master_(std::move(master)) {}

  int fd() const { return master_.get(); }
  // Writes every byte; fails with Io when the program takes nothing for `stall`.
  Status write_all(std::string_view bytes, std::chrono::milliseconds stall = kWriteStall);
  Status resize(std::uint16_t rows, std::uint16_t cols);

 private:
  platform::UniqueFd master_;
  std::mutex write_lock_;
  std::mutex resize_lock_;
};

}  // namespace zuvo::terminals
