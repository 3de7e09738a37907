// The threads that serve hook connections. A thread whose connection has ended waits a while for
// the next one instead of ending: agents call their hooks in bursts (several calls per tool use),
// and making a thread per call costs more than serving it (a fresh stack to fault in, and the
// release of that stack at the thread's end, which interrupts every processor the program runs on).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace zuvo::agents {

class HookWorkers {
 public:
  using Job = std::move_only_function<void()>;

  // Workers are named `thread_name` and end after `idle_life` without a job.
  HookWorkers(const char* thread_name, std::chrono::milliseconds idle_life);
  HookWorkers(const HookWorkers&) = delete;
  HookWorkers& operator=(const HookWorkers&) = delete;
  // Idle workers end at once; busy ones end after their job.
  ~HookWorkers();

  // Runs `job` on an idle worker, or on a new one when all are busy. False when no thread could be
  // started; the job is then destroyed without running.
  bool run(Job job);

  // Workers alive now, busy or idle; and those waiting for a job.
  std::size_t threads() const;
  std::size_t idle_threads() const;

 private:
  struct State {
    const char* thread_name;
    std::chrono::milliseconds idle_life;
    mutable std::mutex lock;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::size_t unclaimed_idle = 0;  // waiting workers not yet promised a queued job
    std::size_t threads = 0;
    bool stopping = false;
  };
  static void work(std::shared_ptr<State> state, Job first);

  std::shared_ptr<State> state_;
};

}  // namespace zuvo::agents
