/*
 * Reads a pipe while watching for the server's exit, and goes on for at most a second after seeing
 * it. The deadline in `drain_until_` lasts across calls, so later reads share that second.
 */
#include "lsp/server_pipe.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zuvo::lsp {

std::expected<std::size_t, std::string> ServerPipe::read_some(char* into, std::size_t size) {
  while (true) {
    int timeout = -1;
    if (drain_until_) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*drain_until_ - std::chrono::steady_clock::now());
      // The cast rounds down, so less than a whole millisecond left already ends the drain.
      if (left.count() <= 0) return 0;
      timeout = static_cast<int>(left.count());
    }
    // `poll` ignores a negative descriptor. An exit descriptor that stays readable would otherwise
    // end each wait at once and keep pushing the deadline back.
    pollfd fds[2] = {{fd_, POLLIN, 0}, {drain_until_ ? -1 : exit_fd_, POLLIN, 0}};
    int ready = ::poll(fds, 2, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string(std::strerror(errno)));
    }
    if (ready == 0) continue;  // the drain's time is checked above
    if (fds[1].revents != 0) drain_until_ = std::chrono::steady_clock::now() + kDrainAfterExit;
    // A hang-up sets `revents` too, so the read below then gets its 0.
    if (fds[0].revents == 0) continue;
    ssize_t got = ::read(fd_, into, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR || errno == EAGAIN) continue;
    if (errno == EPIPE || errno == ECONNRESET) return 0;
    return std::unexpected(std::string(std::strerror(errno)));
  }
}

}  // namespace zuvo::lsp
