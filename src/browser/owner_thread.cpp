#include "browser/owner_thread.hpp"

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

void OwnerThread::loop() {
  platform::name_this_thread("zuvo-browser");
  while (true) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    work();
  }
}

}  // namespace zuvo::browser
