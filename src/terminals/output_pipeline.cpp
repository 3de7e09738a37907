/*
 * Carries a session's output from the pty to the screen model, the replay and the sinks on three
 * threads that share one SessionPipes. The reader queues its chunks or, when the forwarder is idle
 * and the output light, forwards them itself; the forwarder gathers queued chunks into batches.
 * The waiter sends the exit code and then raises the stop signal, on which the reader drains the
 * pty and closes the queue. The forwarder then runs out of batches and publishes the end, so the
 * exit event comes after the last output.
 */
#include "terminals/output_pipeline.hpp"

#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/named_thread.hpp"
#include "platform/spawn.hpp"
#include "terminals/pty_source.hpp"
#include "terminals/replay.hpp"
#include "terminals/sgr_rewrite.hpp"

namespace zuvo::terminals {

StopSignal::StopSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

// PtySource polls the descriptor without reading it, so it stays readable after the first raise.
void StopSignal::raise() const {
  std::uint64_t one = 1;
  [[maybe_unused]] auto wrote = ::write(fd_.get(), &one, sizeof one);
}

namespace {

void wait_loop(pid_t pid, std::shared_ptr<SessionPipes> pipes, std::shared_ptr<TerminalRegistry> registry,
               std::uint32_t id) {
  platform::wait_child_exit(pid);
  std::optional<PtyHandles> taken;
  {
    // The handles leave the registry before the child is reaped: until then the zombie keeps the
    // pid occupied, so a kill made under this lock cannot hit a later process with the same
    // number.
    std::lock_guard lock(registry->lock);
    auto it = registry->sessions.find(id);
    if (it != registry->sessions.end()) taken = std::exchange(it->second.pty, std::nullopt);
  }
  auto code = platform::reap_child(pid);
  // Released outside the registry lock, so that closing the master, if this was the last
  // reference, does not hold up other sessions.
  taken.reset();
  // Sent before the stop is raised, so that the code is already waiting when the stop brings the
  // output to its end.
  pipes->exit.send(code);
  pipes->exit.close();
  pipes->stop.raise();
}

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
  // Output counts as the program's own when there was no input or resize yet, or the later of the
  // two is at least kOwnOutputGapMs back. With input at 1000, a resize at 1200 and a gap of 401,
  // output at 1600 does not count and output at 1601 does. A clock that stepped back gives a gap
  // of 0.
  if (!last || (now > *last ? now - *last : 0) >= kOwnOutputGapMs) info.last_own_output_ms = now;
  return fresh;
}

void finish_session(TerminalSession& session, SessionPipes& pipes, const ExitCallback& exit_callback) {
  std::optional<std::uint32_t> code;
  std::optional<std::uint32_t> received;
  // If no code arrives in time, the session still ends, with an empty exit code.
  if (pipes.exit.receive(received, std::chrono::steady_clock::now() + kExitCodeWait) ==
      BoundedQueue<std::optional<std::uint32_t>>::Status::Item) {
    code = received;
  }
  {
    // The info is updated before the events go out, so a sink that reacts to the exit by reading
    // it finds the session ended.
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
  // Called with both session locks released, so the callback may take them itself.
  if (exit_callback) exit_callback(code);
}

// Feeds batches to the screen model, the replay and the sinks. Used by one thread at a time: the
// forwarder while it works on what it took from the queue, else the reader (see
// BoundedQueue::hand_over), the queue's lock ordering the two. It tells the registry's listeners
// when the session's output starts after a quiet spell.
class OutputForwarder {
 public:
  OutputForwarder(std::shared_ptr<TerminalSession> session, std::shared_ptr<PtyEndpoint> master,
                  std::shared_ptr<TerminalRegistry> registry)
      : session_(std::move(session)), master_(std::move(master)), registry_(std::move(registry)) {}

  const OutputPace& pace() const { return pace_; }
  bool light(std::size_t bytes) const { return pace_.light(BatchClock::now(), bytes); }

  void forward(std::string text) {
    pace_.sent(BatchClock::now(), text.size());
    // The listeners are told before the locks below are taken, as the registry wants no notice
    // under a session lock.
    if (stamp_output(*session_)) registry_->listed();
    std::string replies;
    {
      // Held over the feed, the replay and the sinks, so that whoever takes this lock finds all of
      // them at the same point of the output. The screen lock nests inside it.
      std::lock_guard output_lock(session_->output_lock);
      {
        std::lock_guard screen_lock(session_->screen_lock);
        std::string tail;
        auto for_screen = sgr_rewrite(held_tail_, text, sgr_scratch_, tail);
        held_tail_ = std::move(tail);
        replies = session_->screen.feed(for_screen);
      }
      auto& output = session_->output;
      // An attached pane's own terminal answers queries; without one the screen model does.
      if (output.attached) replies.clear();
      // The replay and the sinks get the program's own text, not the version rewritten for the
      // screen model.
      output.replay.append(text);
      if (replay_trim(output.replay)) output.replay_trimmed = true;
      if (output.observer) send_terminal_event(*output.observer, TerminalEvent::output(text));
      // The attached sink comes last because the text is moved into its event.
      if (output.attached) send_terminal_event(*output.attached, TerminalEvent::output(std::move(text)));
    }
    // Written after the locks are released, since a program that does not read its input can make
    // this wait. A failed write only loses the replies.
    if (!replies.empty()) (void)master_->write_all(replies, std::chrono::milliseconds(100));
  }

 private:
  std::shared_ptr<TerminalSession> session_;
  std::shared_ptr<PtyEndpoint> master_;
  std::shared_ptr<TerminalRegistry> registry_;
  std::string held_tail_;
  std::string sgr_scratch_;  // a batch rewritten for the screen model, its buffer reused
  OutputPace pace_;
};

void read_loop(std::shared_ptr<PtyEndpoint> master, std::shared_ptr<SessionPipes> pipes,
               std::shared_ptr<OutputForwarder> forwarder) {
  PtySource source(master->fd(), pipes->stop.fd());
  std::string chunk;
  while (source.receive(chunk, std::nullopt) == ChunkStatus::Item) {
    // Only when the chunk was neither queued nor refused may this thread use the forwarder's
    // state; otherwise the forwarder thread may be working with it.
    auto handed = pipes->chunks.hand_over(chunk);
    if (handed == BoundedQueue<std::string>::Handover::ReceiverGone) break;
    if (handed == BoundedQueue<std::string>::Handover::Queued) continue;
    // Heavy output goes to the forwarder even when it is idle, to be gathered there.
    if (forwarder->light(chunk.size())) {
      forwarder->forward(std::move(chunk));
    } else if (!pipes->chunks.send(std::move(chunk))) {
      break;
    }
  }
  // Reached on every way out of the loop; without it the forwarder would keep waiting for chunks
  // and the session would not be finished.
  pipes->chunks.close();
}

// Its listeners hear of the session's end from `registry`.
void forward_loop(std::shared_ptr<TerminalSession> session, std::shared_ptr<SessionPipes> pipes,
                  std::shared_ptr<OutputForwarder> forwarder, std::shared_ptr<TerminalRegistry> registry,
                  ExitCallback exit_callback) {
  QueueSource source{pipes->chunks};
  for (;;) {
    auto batch = gather_batch(source, forwarder->pace());
    if (!batch) break;
    forwarder->forward(std::move(batch->text));
    // Said only once forward has returned, because from here on the reader may call forward
    // itself.
    pipes->chunks.receiver_idle();
    if (batch->ended) break;
  }
  pipes->chunks.close_receiver();
  // Drops this thread's hold on the forwarder, and through it on the master, before the wait for
  // the exit code, which can last kExitCodeWait.
  forwarder.reset();
  finish_session(*session, *pipes, exit_callback);
  registry->listed();
}

}  // namespace

using platform::start_named_thread;

Status start_session_threads(std::uint32_t id, pid_t pid, std::shared_ptr<TerminalSession> session,
                             std::shared_ptr<PtyEndpoint> master, std::shared_ptr<TerminalRegistry> registry,
                             ExitCallback exit_callback) {
  auto pipes = std::make_shared<SessionPipes>();
  if (auto started = start_named_thread(fmt::format("zuvo-tw-{}", id),
                                        [pid, pipes, registry, id] { wait_loop(pid, pipes, registry, id); });
      !started) {
    // No waiter: nobody else will reap the program.
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    platform::reap_child(pid);
    return started;
  }
  auto forwarder = std::make_shared<OutputForwarder>(session, master, registry);
  if (auto started = start_named_thread(fmt::format("zuvo-tr-{}", id),
                                        [master, pipes, forwarder] { read_loop(master, pipes, forwarder); });
      !started) {
    // The waiter already runs and reaps the child, so it must not be reaped here as well.
    return started;
  }
  // The parameters move into this last thread and are not usable afterwards; pipes is copied
  // because the failure path below still needs it.
  auto forwarding = start_named_thread(fmt::format("zuvo-tf-{}", id),
                                       [session = std::move(session), pipes, forwarder = std::move(forwarder),
                                        registry = std::move(registry), callback = std::move(exit_callback)]() mutable {
                                         forward_loop(std::move(session), std::move(pipes), std::move(forwarder),
                                                      std::move(registry), std::move(callback));
                                       });
  if (!forwarding) pipes->chunks.close_receiver();  // the reader must not wait on a full queue
  return forwarding;
}

}  // namespace zuvo::terminals
