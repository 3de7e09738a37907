/*
 * Carries framed messages from senders to a server's input through a queue with one writer thread.
 * `queue_bytes` reserves a frame's bytes in `pending`, then writes it directly or appends it;
 * `write_frames` takes frames off in order and writes them outside the lock. An empty queue with
 * `writing` false tells a sender that it may write itself, which keeps frames whole and in order.
 * Destroying the session clears `open`; the writer then drops what still waits and closes the
 * pipe.
 */
#include "lsp/session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "lsp/framing.hpp"

namespace zuvo::lsp {

namespace {

// How often a writer blocked on a full pipe looks whether its session was released.
constexpr int kWritePollMs = 200;

// Returns false when a write fails or the session is released while the pipe is full. Part of the
// frame may be written by then, so the caller must stop: another frame would land in the middle of
// this one.
bool write_whole(const SessionInput& input, int fd, std::string_view rest) {
  while (!rest.empty()) {
    ssize_t wrote = ::write(fd, rest.data(), rest.size());
    if (wrote > 0) {
      rest.remove_prefix(static_cast<std::size_t>(wrote));
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd writable{.fd = fd, .events = POLLOUT, .revents = 0};
      if (::poll(&writable, 1, kWritePollMs) < 0 && errno != EINTR) return false;
      // A released session stops waiting for a server (or a descendant holding its input) that
      // never reads.
      if (!input.open) return false;
      continue;
    }
    return false;
  }
  return true;
}

// What a non-blocking write takes of `frame` now; nothing on a full pipe or an error, which the
// writer meets again and handles.
std::size_t write_available(int fd, std::string_view frame) {
  std::size_t done = 0;
  while (done < frame.size()) {
    ssize_t wrote = ::write(fd, frame.data() + done, frame.size() - done);
    if (wrote > 0) {
      done += static_cast<std::size_t>(wrote);
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    break;
  }
  return done;
}

}  // namespace

LspSession::~LspSession() {
  // Clearing `open` under the mutex keeps the writer from missing the wake-up between testing its
  // condition and going to sleep.
  std::lock_guard lock(input_->mutex);
  input_->open = false;
  input_->ready.notify_all();
}

namespace {

QueueOutcome queue_bytes(SessionInput& input, std::string frame, std::uint64_t max_waiting) {
  auto size = frame.size();
  // Reserving before the test stops two senders from both finding the same room. With a limit of
  // 100 and 90 waiting, a frame of 20 makes 110 and is refused, and its 20 are taken off again.
  auto waiting = input.pending.fetch_add(size) + size;
  if (waiting > max_waiting) {
    input.pending.fetch_sub(size);
    return QueueOutcome::Backlog;
  }
  std::lock_guard lock(input.mutex);
  if (!input.writer_alive || !input.open) {
    input.pending.fetch_sub(size);
    return QueueOutcome::Closed;
  }
  // With a frame queued or half written, a direct write would overtake or split it. The lock is
  // held throughout, so two senders cannot mix their bytes, and the descriptor never blocks.
  if (input.direct_fd >= 0 && input.frames.empty() && !input.writing) {
    auto wrote = write_available(input.direct_fd, frame);
    input.pending.fetch_sub(wrote);
    if (wrote == size) return QueueOutcome::Queued;
    // If the pipe takes 4096 of 5000 bytes, `pending` falls by 4096 and the other 904 become the
    // first frame in the queue, which the writer finishes.
    frame.erase(0, wrote);
  }
  input.frames.push_back(std::move(frame));
  input.ready.notify_one();
  return QueueOutcome::Queued;
}

}  // namespace

QueueOutcome queue_frame(SessionInput& input, std::string_view message, std::uint64_t max_waiting) {
  return queue_bytes(input, frame_message(message), max_waiting);
}

QueueOutcome queue_frames(SessionInput& input, const std::vector<std::string>& messages, std::uint64_t max_waiting) {
  // An empty batch counts as queued even when the input is closed.
  if (messages.empty()) return QueueOutcome::Queued;
  std::string bytes;
  for (const auto& message : messages) bytes += frame_message(message);
  return queue_bytes(input, std::move(bytes), max_waiting);
}

Status LspSession::send(std::string_view message) {
  switch (queue_frame(*input_, message, kMaxWaiting)) {
    case QueueOutcome::Queued:
      return {};
    case QueueOutcome::Backlog:
      return fail(CommandError::conflict("Language server session " + std::to_string(number_) +
                                         " is not reading its input (" + std::to_string(kMaxWaiting >> 20) +
                                         " MB are waiting). Restart it."));
    case QueueOutcome::Closed:
      break;
  }
  return fail(CommandError::conflict("Language server session " + std::to_string(number_) +
                                     " no longer accepts input."));
}

void write_frames(const std::shared_ptr<SessionInput>& input, platform::UniqueFd stdin_fd) {
  int flags = ::fcntl(stdin_fd.get(), F_GETFL);
  bool non_blocking = flags >= 0 && (flags & O_NONBLOCK) != 0;
  while (true) {
    std::string frame;
    {
      std::unique_lock lock(input->mutex);
      input->writing = false;
      // Published under the lock by the writer itself, so no sender writes directly before this
      // thread runs.
      if (non_blocking) input->direct_fd = stdin_fd.get();
      input->ready.wait(lock, [&] { return !input->frames.empty() || !input->open; });
      // Tested ahead of the queue: after a release, waiting frames are dropped, not written.
      if (!input->open) break;
      frame = std::move(input->frames.front());
      input->frames.pop_front();
      input->writing = true;
    }
    bool written = write_whole(*input, stdin_fd.get(), frame);
    // Taken off after a failed write too, so the cleanup below subtracts only frames still in the
    // queue.
    input->pending.fetch_sub(frame.size());
    if (!written) break;
  }
  std::lock_guard lock(input->mutex);
  input->writer_alive = false;
  input->writing = false;
  // Must be cleared before the descriptor closes, or a sender could write to a number the system
  // has given to something else.
  input->direct_fd = -1;
  for (const auto& frame : input->frames) input->pending.fetch_sub(frame.size());
  input->frames.clear();
  // `stdin_fd` closes on return, after no sender can write on it: the server sees the end of its input.
}

}  // namespace zuvo::lsp
