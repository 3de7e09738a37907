// The unbounded queue from the platform watcher's thread to the debounce thread; closing it ends
// the reader's waits.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "filesystem/watcher_batch.hpp"

namespace zuvo::filesystem {

class ChangeChannel {
 public:
  void send(WatchMessage message) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;
      queue_.push_back(std::move(message));
    }
    ready_.notify_one();
  }
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
  }

  enum class Wait { Message, TimedOut, Closed };
  // Waits for the next message until `deadline` (none: without limit).
  Wait receive(WatchMessage& out, std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::unique_lock lock(mutex_);
    auto ready = [&] { return closed_ || !queue_.empty(); };
    if (deadline) {
      if (!ready_.wait_until(lock, *deadline, ready)) return Wait::TimedOut;
    } else {
      ready_.wait(lock, ready);
    }
    if (closed_) return Wait::Closed;
    out = std::move(queue_.front());
    queue_.pop_front();
    return Wait::Message;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<WatchMessage> queue_;
  bool closed_ = false;
};

}  // namespace zuvo::filesystem
