// A "something listed changed" callback that a registry holds and calls from any thread. Start-up
// sets what it does; before that, and in tests that set nothing, a call does nothing.
#pragma once

#include <functional>
#include <mutex>

namespace zuvo {

class ChangeNotice {
 public:
  void set(std::function<void()> callback);
  void operator()() const;

 private:
  mutable std::mutex lock_;
  std::function<void()> callback_;
};

}  // namespace zuvo
