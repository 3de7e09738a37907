/*
 * Runs a background thread that, once per period, drains the store's held-back counts and passes
 * each resulting event to the callback, until the destructor wakes and joins it.
 */
#include "browser/dropped_reporter.hpp"

#include "platform/named_thread.hpp"

namespace zuvo::browser {

// thread_ is declared last, so the members that loop() uses are ready before it starts.
DroppedReporter::DroppedReporter(std::shared_ptr<PageLogStore> store, Send send, std::chrono::milliseconds period)
    : store_(std::move(store)), send_(std::move(send)), period_(period), thread_([this] { loop(); }) {}

DroppedReporter::~DroppedReporter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void DroppedReporter::loop() {
  platform::name_this_thread("zuvo-page-drops");
  while (true) {
    {
      std::unique_lock lock(mutex_);
      if (wake_.wait_for(lock, period_, [&] { return stopping_; })) return;
    }
    // Sent after the store's lock is let go: emitting never runs under it.
    for (const auto& event : store_->take_dropped()) send_(event);
  }
}

}  // namespace zuvo::browser
