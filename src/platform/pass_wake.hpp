// Tells a thread that passes on a tick that a pass has work now (news of an engine's agents or
// checks), so it need not wait for the tick to take the news; the thread still passes on its tick.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zuvo::platform {

class PassWake {
 public:
  void raise() {
    {
      std::lock_guard lock(mutex_);
      raised_ = true;
    }
    changed_.notify_all();
  }

  // True when raised before `deadline`, and the mark is taken; false at the deadline.
  bool wait_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    bool raised = changed_.wait_until(lock, deadline, [&] { return raised_; });
    raised_ = false;
    return raised;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool raised_ = false;
};

}  // namespace zuvo::platform
