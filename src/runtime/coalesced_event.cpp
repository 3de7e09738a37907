/*
 * Folds repeated notify calls into one delayed broadcast: the first call sets armed_ and starts a
 * timer on the application's runtime, and fire clears the flag and emits.
 */
#include "runtime/coalesced_event.hpp"

#include "common/boost.hpp"
#include "runtime/app_handle.hpp"

namespace zuvo {

std::shared_ptr<CoalescedEvent> CoalescedEvent::create(std::weak_ptr<App> app, std::string event,
                                                       std::chrono::milliseconds window) {
  return std::shared_ptr<CoalescedEvent>(new CoalescedEvent(std::move(app), std::move(event), window));
}

CoalescedEvent::CoalescedEvent(std::weak_ptr<App> app, std::string event, std::chrono::milliseconds window)
    : app_(std::move(app)), event_(std::move(event)), window_(window) {}

void CoalescedEvent::notify() {
  auto app = app_.lock();
  if (!app || app->exiting()) return;
  {
    std::lock_guard hold(lock_);
    if (armed_) return;
    armed_ = true;
  }
  auto timer = std::make_shared<boost::asio::steady_timer>(app->runtime().get_executor(), window_);
  // The handler owns the timer, whose destruction on return would cancel the wait, and a strong
  // reference that keeps this object alive until fire has run.
  timer->async_wait([timer, self = shared_from_this()](const boost::system::error_code&) { self->fire(); });
}

void CoalescedEvent::fire() {
  {
    std::lock_guard hold(lock_);
    armed_ = false;
  }
  // Disarmed before the event goes, so a change made while the pages refresh is announced again.
  if (auto app = app_.lock()) app->emit(event_, nullptr);
}

}  // namespace zuvo
