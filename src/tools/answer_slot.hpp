// Where the answer to one request waits for its caller, whichever thread read it. Whether it came
// is a flag read without a lock, and handing it over makes no system call unless the caller sleeps
// on it: a caller that reads the server's output itself looks for its answer after each read.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace zuvo::tools {

template <typename T>
class AnswerSlot {
 public:
  // Only the first answer counts.
  void deliver(T answer) {
    {
      std::lock_guard lock(mutex_);
      if (answer_) return;
      answer_ = std::move(answer);
      ready_.store(true, std::memory_order_release);
    }
    delivered_.notify_all();
  }
  bool ready() const { return ready_.load(std::memory_order_acquire); }
  // True once the answer is there; false when `deadline` passed first.
  bool wait_until(std::chrono::steady_clock::time_point deadline) {
    if (ready()) return true;
    std::unique_lock lock(mutex_);
    return delivered_.wait_until(lock, deadline, [this] { return answer_.has_value(); });
  }
  // The answer, once `ready`; taken once.
  T take() {
    std::lock_guard lock(mutex_);
    return std::move(*answer_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable delivered_;
  std::optional<T> answer_;
  std::atomic<bool> ready_{false};
};

}  // namespace zuvo::tools
