// One running language server: its process, and its input as a queue of frames that one writer
// thread writes. A frame sent while nothing waits is written at once by its sender, as far as the
// pipe takes it without blocking, so a quiet session costs no hand-off to the writer. Senders
// never block on the server; what waits is bounded in bytes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <string_view>

#include "common/command_error.hpp"
#include "platform/owned_child.hpp"
#include "platform/unique_fd.hpp"

namespace zuvo::lsp {

inline constexpr std::size_t kMaxSend = 32u * 1024 * 1024;
inline constexpr std::uint64_t kMaxWaiting = 64ull * 1024 * 1024;

// The frames between senders and the writer thread; `pending` counts their bytes until written.
struct SessionInput {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::string> frames;
  std::atomic<bool> open{true};  // false once the session is released
  bool writer_alive = true;  // false once the writer has stopped
  bool writing = false;  // the writer holds a frame it is writing outside the lock
  int direct_fd = -1;  // the writer's non-blocking descriptor, for senders' own writes; -1: none
  std::atomic<std::uint64_t> pending{0};
};

enum class QueueOutcome { Queued, Backlog, Closed };

// Frames `message` and queues it for the writer, or writes it at once when no frame is ahead of it
// (the writer finishes what the pipe did not take): Backlog when the bytes already waiting and the
// frame together would pass `max_waiting`, Closed once the writer has stopped or the input was
// released. A refused frame leaves `pending` as it was.
QueueOutcome queue_frame(SessionInput& input, std::string_view message, std::uint64_t max_waiting);
// The same for several messages framed into one write, so a batch costs one system call and one
// wake-up of the peer; all of them are queued, or none.
QueueOutcome queue_frames(SessionInput& input, const std::vector<std::string>& messages, std::uint64_t max_waiting);

class LspSession {
 public:
  LspSession(std::uint32_t number, std::shared_ptr<platform::OwnedChild> process)
      : number_(number), process_(std::move(process)) {}
  // The writer ends with the session: it closes the server's input once nobody can send.
  ~LspSession();
  LspSession(const LspSession&) = delete;
  LspSession& operator=(const LspSession&) = delete;

  std::uint32_t number() const { return number_; }
  const std::shared_ptr<platform::OwnedChild>& process() const { return process_; }
  const std::shared_ptr<SessionInput>& input() const { return input_; }

  // Frames `message` and queues it. Conflict when the server has not read 64 MiB already, or when
  // its writer has stopped.
  Status send(std::string_view message);
  // Ends the server's process tree at once.
  void stop() { process_->kill(); }

 private:
  const std::uint32_t number_;
  std::shared_ptr<platform::OwnedChild> process_;
  std::shared_ptr<SessionInput> input_ = std::make_shared<SessionInput>();
};

// The writer thread's body: writes each frame whole to `stdin_fd`, then takes its size off
// `pending`; stops when the session is released or a write fails, and closes the pipe. Senders
// write on `stdin_fd` themselves only when it is non-blocking.
void write_frames(const std::shared_ptr<SessionInput>& input, platform::UniqueFd stdin_fd);

}  // namespace zuvo::lsp
