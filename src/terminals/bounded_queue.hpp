// A closable queue between two threads; a full queue blocks the sender, an empty one the receiver.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>

namespace zuvo::terminals {

template <typename T>
class BoundedQueue {
 public:
  explicit BoundedQueue(std::size_t capacity = std::numeric_limits<std::size_t>::max()) : capacity_(capacity) {}

  // False when the receiving side has gone.
  bool send(T value) {
    std::unique_lock lock(mutex_);
    not_full_.wait(lock, [&] { return items_.size() < capacity_ || receiver_gone_; });
    if (receiver_gone_) return false;
    items_.push_back(std::move(value));
    if (!napping_) not_empty_.notify_one();
    return true;
  }

  enum class Handover { Queued, ReceiverIdle, ReceiverGone };

  // Queues `value`, unless nothing is queued and the receiver is done with all it took (see
  // `receiver_idle`): then nothing can be ahead of `value`, and the sender may do the receiver's
  // work itself, `value` left as it was.
  Handover hand_over(T& value) {
    std::unique_lock lock(mutex_);
    not_full_.wait(lock, [&] { return items_.size() < capacity_ || receiver_gone_; });
    if (receiver_gone_) return Handover::ReceiverGone;
    if (items_.empty() && !receiver_busy_) return Handover::ReceiverIdle;
    items_.push_back(std::move(value));
    if (!napping_) not_empty_.notify_one();
    return Handover::Queued;
  }
  // The receiver has finished with what it took; each item it takes makes it busy again.
  void receiver_idle() {
    std::lock_guard lock(mutex_);
    receiver_busy_ = false;
  }

  // No more sends; the receiver still takes what is queued.
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    not_empty_.notify_all();
  }
  void close_receiver() {
    std::lock_guard lock(mutex_);
    receiver_gone_ = true;
    items_.clear();
    not_full_.notify_all();
  }

  enum class Status { Item, Timeout, Closed };

  // Waits until `deadline` (or forever when none) for an item.
  Status receive(T& out, std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt) {
    std::unique_lock lock(mutex_);
    auto ready = [&] { return !items_.empty() || closed_; };
    if (deadline) {
      if (!not_empty_.wait_until(lock, *deadline, ready)) return Status::Timeout;
    } else {
      not_empty_.wait(lock, ready);
    }
    return take(out);
  }

  // As `receive` with a deadline, but an empty queue is looked at again only at `deadline` (or
  // once closed): sends in between wake nobody, so a receiver gathering a flood of small items
  // wakes once per deadline instead of once per item.
  Status collect(T& out, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (items_.empty() && !closed_) {
      napping_ = true;
      not_empty_.wait_until(lock, deadline, [&] { return closed_ || std::chrono::steady_clock::now() >= deadline; });
      napping_ = false;
    }
    if (items_.empty() && !closed_) return Status::Timeout;
    return take(out);
  }

 private:
  Status take(T& out) {
    if (items_.empty()) return Status::Closed;
    out = std::move(items_.front());
    items_.pop_front();
    receiver_busy_ = true;
    not_full_.notify_one();
    return Status::Item;
  }

  std::mutex mutex_;
  std::condition_variable not_empty_;
  std::condition_variable not_full_;
  std::deque<T> items_;
  std::size_t capacity_;
  bool closed_ = false;
  bool receiver_gone_ = false;
  bool receiver_busy_ = false;
  bool napping_ = false;  // the receiver waits in `collect`
};

}  // namespace zuvo::terminals
