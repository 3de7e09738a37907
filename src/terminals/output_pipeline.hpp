// The three threads of a session: the waiter records the program's end and tells the reader to
// stop, the reader turns pty output into UTF-8 chunks, the forwarder batches them into the screen
// model, the replay and the sinks.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/command_error.hpp"
#include "platform/unique_fd.hpp"
#include "terminals/batch_gather.hpp"
#include "terminals/bounded_queue.hpp"
#include "terminals/registry.hpp"
#include "terminals/terminal_event.hpp"

namespace zuvo::terminals {

inline constexpr std::size_t kReadBuffer = 16384;
inline constexpr std::size_t kChunkCapacity = 1024;
inline constexpr std::uint64_t kOwnOutputGapMs = 401;
inline constexpr std::chrono::seconds kExitCodeWait{5};

// The waiter's word to the reader that the program has ended: the pty may stay open in a
// background process, so the end of output cannot be learnt from the pty alone.
class StopSignal {
 public:
  StopSignal();
  int fd() const { return fd_.get(); }
  void raise() const;

 private:
  platform::UniqueFd fd_;
};

struct SessionPipes {
  BoundedQueue<std::string> chunks{kChunkCapacity};
  BoundedQueue<std::optional<std::uint32_t>> exit;
  StopSignal stop;
};

void terminal_read_loop(std::shared_ptr<PtyEndpoint> master, std::shared_ptr<SessionPipes> pipes);
void terminal_wait_loop(pid_t pid, std::shared_ptr<SessionPipes> pipes, std::shared_ptr<TerminalRegistry> registry,
                        std::uint32_t id);
// Tells `registry`'s listeners when the session's output starts after a quiet spell and when it ends.
void terminal_fwd_loop(std::shared_ptr<TerminalSession> session, std::shared_ptr<PtyEndpoint> master,
                       std::shared_ptr<SessionPipes> pipes, std::shared_ptr<TerminalRegistry> registry,
                       ExitCallback exit_callback);

// Starts waiter, reader and forwarder in that order; fails with the system's text.
Status start_session_threads(std::uint32_t id, pid_t pid, std::shared_ptr<TerminalSession> session,
                             std::shared_ptr<PtyEndpoint> master, std::shared_ptr<TerminalRegistry> registry,
                             ExitCallback exit_callback);

}  // namespace zuvo::terminals
