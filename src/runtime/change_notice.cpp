#include "runtime/change_notice.hpp"

namespace zuvo {

void ChangeNotice::set(std::function<void()> callback) {
  std::lock_guard hold(lock_);
  callback_ = std::move(callback);
}

void ChangeNotice::operator()() const {
  std::function<void()> callback;
  {
    std::lock_guard hold(lock_);
    callback = callback_;
  }
  // Called outside the lock, so the callback may itself set or call notices.
  if (callback) callback();
}

}  // namespace zuvo
