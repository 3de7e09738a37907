// Helpers for tests that run real programs in real ptys.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/proc.hpp"
#include "terminals/session_create.hpp"
#include "terminals/terminal_ops.hpp"
#include "test_paths.hpp"

namespace zuvo::terminals::testing {

// Collects the events of one sink. The sink may outlive the log: a session's forwarder goes on
// sending until its program has ended.
class EventLog {
 public:
  // The callback holds its own share of the state and not `this`, which keeps it valid once the
  // log is gone.
  TerminalSink sink() {
    return [state = state_](const TerminalEvent& event) {
      std::lock_guard lock(state->mutex);
      state->events.push_back(event);
      state->changed.notify_all();
    };
  }

  std::vector<TerminalEvent> events() {
    std::lock_guard lock(state_->mutex);
    return state_->events;
  }

  // Joins the text of replay and data events alike. It takes no lock itself, because `events()`
  // does and the mutex is not recursive.
  std::string data() {
    std::string out;
    for (const auto& event : events()) {
      if (event.kind != TerminalEvent::Kind::Exit) out += event.data;
    }
    return out;
  }

  // `done` is tried at once and again after each new event; on time-out the result is its last
  // answer. It runs with the mutex held, so it must use the list it is given and never call
  // `events()` or `data()`.
  bool wait_for(const std::function<bool(const std::vector<TerminalEvent>&)>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, limit, [&] { return done(state_->events); });
  }
  // Searches the joined text, since a program's output may be split between events at any point.
  bool wait_for_text(const std::string& text) {
    return wait_for([&](const auto& events) {
      std::string all;
      for (const auto& event : events) all += event.data;
      return all.find(text) != std::string::npos;
    });
  }
  // The number printed after `key`, once its line has ended (a number seen before its line end may
  // still be missing digits).
  std::optional<long> wait_for_number_after(const std::string& key) {
    std::optional<long> number;
    wait_for([&](const auto& events) {
      std::string all;
      for (const auto& event : events) all += event.data;
      // Only the first occurrence of the key counts. With key "pid=", the text "pid=12" keeps
      // waiting, while "pid=123\r\n" has its digits from 4 up to 7 and gives 123.
      auto at = all.find(key);
      if (at == std::string::npos) return false;
      auto digits = at + key.size();
      auto end = all.find_first_not_of("0123456789", digits);
      if (end == std::string::npos || end == digits || (all[end] != '\r' && all[end] != '\n')) return false;
      number = std::stol(all.substr(digits, end - digits));
      return true;
    });
    return number;
  }
  // Empty when no exit event came within the default limit.
  std::optional<TerminalEvent> wait_for_exit() {
    std::optional<TerminalEvent> exit;
    wait_for([&](const auto& events) {
      for (const auto& event : events) {
        if (event.kind == TerminalEvent::Kind::Exit) exit = event;
      }
      return exit.has_value();
    });
    return exit;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<TerminalEvent> events;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One last try, so that a condition met during the final sleep still counts.
  return done();
}

// A process that still runs (a zombie has ended).
inline bool process_alive(pid_t pid) {
  // A pid for which no process can be read counts as ended.
  auto process = platform::read_process(pid);
  return process && process->state != 'Z' && process->state != 'X';
}

inline std::string fake_agent_path() { return std::string(ZUVO_SOURCE_DIR) + "/tests/fixtures/fake_agent/fake_agent.py"; }

// A registry with its own id counter; removes every session it started when done.
struct Terminals {
  std::shared_ptr<TerminalRegistry> registry = std::make_shared<TerminalRegistry>();
  std::atomic<std::uint32_t> last_id{0};

  // Sessions that a test has already removed are no longer listed, so they are not removed twice.
  ~Terminals() {
    for (const auto& info : terminal_list(*registry)) terminal_remove(registry, info.id, {});
  }

  // Starts `program` in /tmp; without a log the session gets no sink. Failure to start is returned
  // to the caller to check.
  Result<TerminalInfo> start(std::string program, std::vector<std::string> args, EventLog* log,
                             std::uint16_t cols = 80, std::uint16_t rows = 24,
                             std::function<void(TerminalOptions&)> adjust = {}) {
    TerminalOptions options;
    options.program = std::move(program);
    options.args = std::move(args);
    options.cwd = "/tmp";
    // Read from `options`, because `program` has been moved from by now.
    options.title = options.program;
    options.cols = cols;
    options.rows = rows;
    // Runs after the defaults are set, so a test can override any of them.
    if (adjust) adjust(options);
    std::optional<TerminalSink> sink;
    if (log) sink = log->sink();
    return terminal_session_create(registry, last_id, std::move(options), std::move(sink), std::nullopt);
  }

  // The id must belong to a session still in the registry: the lookup's result is dereferenced
  // without a check.
  std::shared_ptr<TerminalSession> session(std::uint32_t id) { return *terminal_get(*registry, id); }
};

}  // namespace zuvo::terminals::testing
