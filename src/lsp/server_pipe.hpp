// Reading one of a language server's output pipes. A descendant of the server may hold the pipe
// open after the server has ended, so once the server's end is seen the pipe is read only for a
// short drain: its end never waits on a program nobody controls.
#pragma once

#include <chrono>

#include "lsp/framing.hpp"

namespace zuvo::lsp {

inline constexpr auto kDrainAfterExit = std::chrono::milliseconds(1000);

class ServerPipe final : public ByteSource {
 public:
  // Neither descriptor is owned. `exit_fd` turns readable when the server ends (-1: none known).
  ServerPipe(int fd, int exit_fd) : fd_(fd), exit_fd_(exit_fd) {}
  std::expected<std::size_t, std::string> read_some(char* into, std::size_t size) override;

 private:
  int fd_;
  int exit_fd_;
  std::optional<std::chrono::steady_clock::time_point> drain_until_;
};

}  // namespace zuvo::lsp
