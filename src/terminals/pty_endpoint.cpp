/*
 * Writes to and resizes a pty's master, each under its own lock, so that a resize need not wait
 * behind a stalled write.
 */
#include "terminals/pty_endpoint.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/pty.hpp"

namespace zuvo::terminals {

Status PtyEndpoint::write_all(std::string_view bytes, std::chrono::milliseconds stall) {
  // Held until all bytes are written, so that partial writes of two callers do not mix.
  std::lock_guard lock(write_lock_);
  while (!bytes.empty()) {
    ssize_t wrote = ::write(master_.get(), bytes.data(), bytes.size());
    if (wrote > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(wrote));
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && errno != EAGAIN) return fail(CommandError::io(std::error_code(errno, std::generic_category())));
    pollfd waiting{master_.get(), POLLOUT, 0};
    // The limit applies to each wait, not to the whole call: with 2000 ms, a program that takes
    // some bytes every 1500 ms keeps the write going.
    int ready = ::poll(&waiting, 1, static_cast<int>(stall.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      return fail(CommandError::io(std::make_error_code(std::errc::timed_out),
                                   "the program did not read its input in time"));
    }
    if (ready < 0) return fail(CommandError::io(std::error_code(errno, std::generic_category())));
    // If there is also room to write, the next write decides the outcome.
    if (waiting.revents & (POLLERR | POLLHUP | POLLNVAL) && !(waiting.revents & POLLOUT)) {
      return fail(CommandError::io(std::make_error_code(std::errc::io_error), "the terminal has closed"));
    }
  }
  return {};
}

Status PtyEndpoint::resize(std::uint16_t rows, std::uint16_t cols) {
  std::lock_guard lock(resize_lock_);
  auto done = platform::set_pty_size(master_.get(), rows, cols);
  if (!done) return fail(CommandError::terminal("resize failed: " + done.error().message()));
  return {};
}

}  // namespace zuvo::terminals
