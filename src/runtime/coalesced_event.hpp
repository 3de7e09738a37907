// One broadcast event for a burst of changes: the first notice opens a window, and the event goes
// out once when it closes, whatever number of notices came meanwhile. Fifty agents starting at
// once reach the pages as one event, not fifty.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

namespace zuvo {

class App;

class CoalescedEvent : public std::enable_shared_from_this<CoalescedEvent> {
 public:
  static std::shared_ptr<CoalescedEvent> create(std::weak_ptr<App> app, std::string event,
                                                std::chrono::milliseconds window);
  CoalescedEvent(const CoalescedEvent&) = delete;
  CoalescedEvent& operator=(const CoalescedEvent&) = delete;

  // Safe from any thread; the event (payload null) is emitted on the application's runtime.
  void notify();

 private:
  CoalescedEvent(std::weak_ptr<App> app, std::string event, std::chrono::milliseconds window);
  void fire();

  std::weak_ptr<App> app_;
  std::string event_;
  std::chrono::milliseconds window_;
  std::mutex lock_;
  bool armed_ = false;
};

}  // namespace zuvo
