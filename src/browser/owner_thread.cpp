#include "browser/owner_thread.hpp"

#include <algorithm>

#include "platform/named_thread.hpp"

namespace zuvo::browser {

OwnerThread::OwnerThread() : thread_([this] { loop(); }) {}

void OwnerThread::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (!thread_.joinable()) return;
  if (on_owner_thread()) {
    thread_.detach();  // the last owner let go on this thread: it ends after this task
  } else {
    thread_.join();
  }
}

bool OwnerThread::post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    queue_.push_back(std::move(work));
  }
  wake_.notify_one();
  return true;
}

DelayedWork OwnerThread::post_after(std::chrono::milliseconds delay, std::function<void()> work) {
  std::uint64_t id;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return {};
    id = ++last_id_;
    later_.push_back(Due{id, std::chrono::steady_clock::now() + delay, std::move(work)});
  }
  wake_.notify_one();
  return DelayedWork(this, id);
}

void OwnerThread::cancel(std::uint64_t id) {
  std::function<void()> dropped;  // destroyed outside the lock: it may hold handles of its own
  std::lock_guard lock(mutex_);
  auto due = std::ranges::find(later_, id, &Due::id);
  if (due == later_.end()) return;
  dropped = std::move(due->work);
  later_.erase(due);
}

void DelayedWork::cancel() {
  if (auto* owner = std::exchange(owner_, nullptr)) owner->cancel(id_);
}

void OwnerThread::loop() {
  platform::name_this_thread("zuvo-browser");
  while (true) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      while (!work) {
        if (!queue_.empty()) {
          work = std::move(queue_.front());
          queue_.pop_front();
          break;
        }
        if (stopping_) return;  // work for later is dropped with the thread
        if (later_.empty()) {
          wake_.wait(lock);
          continue;
        }
        auto next = std::ranges::min_element(later_, {}, &Due::when);
        if (next->when <= std::chrono::steady_clock::now()) {
          work = std::move(next->work);
          later_.erase(next);
        } else {
          // A copy: the wait lets go of the lock, and a post meanwhile may move the list's items.
          const auto when = next->when;
          wake_.wait_until(lock, when);
        }
      }
    }
    work();
  }
}

}  // namespace zuvo::browser
