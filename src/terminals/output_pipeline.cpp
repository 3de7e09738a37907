#include "terminals/output_pipeline.hpp"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "platform/named_thread.hpp"
#include "platform/spawn.hpp"
#include "terminals/replay.hpp"
#include "terminals/sgr_rewrite.hpp"
#include "terminals/utf8_chunker.hpp"

namespace zuvo::terminals {

namespace {

// After the program ended: what it wrote last may still be on its way through the pty layer, and
// a background process may keep the pty open, so read while output keeps coming, within bounds.
constexpr int kDrainQuietMs = 50;
constexpr auto kDrainLimit = std::chrono::milliseconds(500);

enum class ReadResult { Data, Empty, End };

ReadResult read_some(int fd, char* buffer, std::string& out) {
  for (;;) {
    ssize_t got = ::read(fd, buffer, kReadBuffer);
    if (got > 0) {
      out.assign(buffer, static_cast<std::size_t>(got));
      return ReadResult::Data;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return ReadResult::Empty;
    return ReadResult::End;  // EIO once no process holds the slave, or any other error
  }
}

}  // namespace

StopSignal::StopSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void StopSignal::raise() const {
  std::uint64_t one = 1;
  [[maybe_unused]] auto wrote = ::write(fd_.get(), &one, sizeof one);
}

void terminal_read_loop(std::shared_ptr<PtyEndpoint> master, std::shared_ptr<SessionPipes> pipes) {
  auto buffer = std::make_unique<char[]>(kReadBuffer);
  Utf8Chunker chunker;
  std::string raw;
  auto deliver = [&](std::string text) { return text.empty() || pipes->chunks.send(std::move(text)); };

  bool stopping = false;
  auto drain_until = std::chrono::steady_clock::time_point::max();
  for (;;) {
    pollfd fds[2] = {{master->fd(), POLLIN, 0}, {pipes->stop.fd(), POLLIN, 0}};
    int ready = ::poll(fds, stopping ? 1 : 2, stopping ? kDrainQuietMs : -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (!stopping && (fds[1].revents & POLLIN)) {
      stopping = true;
      drain_until = std::chrono::steady_clock::now() + kDrainLimit;
    }
    if (stopping && (ready == 0 || std::chrono::steady_clock::now() >= drain_until)) break;
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    ReadResult result = read_some(master->fd(), buffer.get(), raw);
    if (result == ReadResult::End) break;
    if (result == ReadResult::Empty) {
      if (fds[0].revents & POLLHUP) break;
      continue;
    }
    if (!deliver(chunker.push(raw))) {
      pipes->chunks.close();
      return;
    }
  }
  deliver(chunker.finish());
  pipes->chunks.close();
}

void terminal_wait_loop(pid_t pid, std::shared_ptr<SessionPipes> pipes, std::shared_ptr<TerminalRegistry> registry,
                        std::uint32_t id) {
  platform::wait_child_exit(pid);
  std::optional<PtyHandles> taken;
  {
    std::lock_guard lock(registry->lock);
    auto it = registry->sessions.find(id);
    if (it != registry->sessions.end()) taken = std::exchange(it->second.pty, std::nullopt);
  }
  auto code = platform::reap_child(pid);
  taken.reset();
  pipes->exit.send(code);
  pipes->exit.close();
  pipes->stop.raise();
}

namespace {

// True when this output starts a new active spell.
bool stamp_output(TerminalSession& session) {
  auto now = static_cast<std::uint64_t>(now_ms());
  std::lock_guard lock(session.info_lock);
  auto& info = session.info;
  bool fresh = starts_activity(info.last_output_ms, now);
  info.last_output_ms = now;
  std::optional<std::uint64_t> last;
  for (auto stamp : {info.last_input_ms, info.last_resize_ms}) {
    if (stamp && (!last || *stamp > *last)) last = stamp;
  }
  if (!last || (now > *last ? now - *last : 0) >= kOwnOutputGapMs) info.last_own_output_ms = now;
  return fresh;
}

void finish_session(TerminalSession& session, SessionPipes& pipes, const ExitCallback& exit_callback) {
  std::optional<std::uint32_t> code;
  std::optional<std::uint32_t> received;
  if (pipes.exit.receive(received, std::chrono::steady_clock::now() + kExitCodeWait) ==
      BoundedQueue<std::optional<std::uint32_t>>::Status::Item) {
    code = received;
  }
  {
    std::lock_guard lock(session.info_lock);
    session.info.running = false;
    session.info.exit_code = code;
    session.info.ended_ms = static_cast<std::uint64_t>(now_ms());
  }
  {
    std::lock_guard lock(session.output_lock);
    auto event = TerminalEvent::exit(code);
    if (session.output.observer) send_terminal_event(*session.output.observer, event);
    if (session.output.attached) send_terminal_event(*session.output.attached, event);
  }
  if (exit_callback) exit_callback(code);
}

}  // namespace

void terminal_fwd_loop(std::shared_ptr<TerminalSession> session, std::shared_ptr<PtyEndpoint> master,
                       std::shared_ptr<SessionPipes> pipes, std::shared_ptr<TerminalRegistry> registry,
                       ExitCallback exit_callback) {
  std::string held_tail;
  OutputPace pace;
  QueueSource source{pipes->chunks};
  for (;;) {
    auto batch = gather_batch(source, pace);
    if (!batch) break;
    pace.sent(source.now(), batch->text.size());
    if (stamp_output(*session)) registry->listed();
    std::string replies;
    {
      std::lock_guard output_lock(session->output_lock);
      {
        std::lock_guard screen_lock(session->screen_lock);
        auto rewritten = sgr_rewrite(held_tail, batch->text);
        held_tail = std::move(rewritten.tail);
        replies = session->screen.feed(rewritten.text);
      }
      auto& output = session->output;
      // An attached pane's own terminal answers queries; without one the screen model does.
      if (output.attached) replies.clear();
      output.replay.append(batch->text);
      if (replay_trim(output.replay)) output.replay_trimmed = true;
      if (output.observer) send_terminal_event(*output.observer, TerminalEvent::output(batch->text));
      if (output.attached) send_terminal_event(*output.attached, TerminalEvent::output(std::move(batch->text)));
    }
    if (!replies.empty()) (void)master->write_all(replies, std::chrono::milliseconds(100));
    if (batch->ended) break;
  }
  pipes->chunks.close_receiver();
  master.reset();
  finish_session(*session, *pipes, exit_callback);
  registry->listed();
}

using platform::start_named_thread;

Status start_session_threads(std::uint32_t id, pid_t pid, std::shared_ptr<TerminalSession> session,
                             std::shared_ptr<PtyEndpoint> master, std::shared_ptr<TerminalRegistry> registry,
                             ExitCallback exit_callback) {
  auto pipes = std::make_shared<SessionPipes>();
  if (auto started = start_named_thread(fmt::format("zuvo-tw-{}", id),
                                  [pid, pipes, registry, id] { terminal_wait_loop(pid, pipes, registry, id); });
      !started) {
    // No waiter: nobody else will reap the program.
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    platform::reap_child(pid);
    return started;
  }
  if (auto started = start_named_thread(fmt::format("zuvo-tr-{}", id), [master, pipes] { terminal_read_loop(master, pipes); });
      !started) {
    return started;
  }
  auto forwarder = start_named_thread(fmt::format("zuvo-tf-{}", id),
                      [session = std::move(session), master = std::move(master), pipes, registry,
                       callback = std::move(exit_callback)]() mutable {
                        terminal_fwd_loop(std::move(session), std::move(master), std::move(pipes), std::move(registry),
                                          std::move(callback));
                      });
  if (!forwarder) pipes->chunks.close_receiver();  // the reader must not wait on a full queue
  return forwarder;
}

}  // namespace zuvo::terminals
