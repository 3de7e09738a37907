// One connection to the PulseAudio server: a threaded main loop and a ready context. Callers run
// their calls on it under its lock and wait for answers with a deadline, never without one.
#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <string>

namespace zuvo::platform {

inline constexpr auto kPulseConnectWait = std::chrono::seconds(3);
inline constexpr auto kPulseAnswerWait = std::chrono::seconds(3);

class PulseConnection {
 public:
  // Connects to the server the environment names (PULSE_SERVER, else the user's own); never
  // starts one. The error text says why it failed.
  static std::expected<std::unique_ptr<PulseConnection>, std::string> connect(const std::string& client_name);
  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  pa_context* context() const { return context_; }

  // Holds the main loop's lock: callbacks do not run while one of these lives.
  class Lock {
   public:
    explicit Lock(PulseConnection& connection) : loop_(connection.loop_) { pa_threaded_mainloop_lock(loop_); }
    ~Lock() { pa_threaded_mainloop_unlock(loop_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    pa_threaded_mainloop* loop_;
  };

  // The server's text for the context's last error.
  std::string last_error();

 private:
  PulseConnection() = default;
  static void on_state(pa_context* context, void* self);

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  std::mutex state_mutex_;
  std::condition_variable state_changed_;
  pa_context_state_t state_ = PA_CONTEXT_UNCONNECTED;
};

// Where an operation's callbacks leave their answer; `finish` wakes the waiter. The callbacks run
// on the main loop's thread with its lock held.
template <typename Answer>
struct PulseReply {
  std::mutex mutex;
  std::condition_variable done_changed;
  bool done = false;
  Answer answer{};

  void finish() {
    std::lock_guard lock(mutex);
    done = true;
    done_changed.notify_all();
  }
};

// Waits for `operation` (taken, may be null) to answer into `reply` until `limit`; on time-out the
// operation is cancelled, so its callbacks never run afterwards. True when it answered.
template <typename Answer>
bool await_pulse(PulseConnection& connection, pa_operation* operation, PulseReply<Answer>& reply,
                 std::chrono::milliseconds limit = kPulseAnswerWait) {
  if (!operation) return false;
  bool answered = false;
  {
    std::unique_lock lock(reply.mutex);
    answered = reply.done_changed.wait_for(lock, limit, [&] { return reply.done; });
  }
  PulseConnection::Lock loop_lock(connection);
  if (!answered) {
    pa_operation_cancel(operation);
    // A callback may have finished between the wait and the lock.
    std::lock_guard lock(reply.mutex);
    answered = reply.done;
  }
  pa_operation_unref(operation);
  return answered;
}

}  // namespace zuvo::platform
