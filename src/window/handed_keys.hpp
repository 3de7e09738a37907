// The key presses the window hands its web view, and how many had gone when it handed the last
// pointer press. The view passes keys to its page one at a time, each after the page has taken the
// one before, while pointer presses go on their own, so a busy page can take a click before keys
// typed ahead of it. With these counts the page waits for exactly the keys that went before a press.
#pragma once

#include <cstdint>
#include <optional>

namespace zuvo::window {

class HandedKeys {
 public:
  // A key press reached the view, which passes it to the page as one keydown.
  void key() { ++handed_; }
  // A pointer press reached the view: the keys handed so far went before it.
  void press() { before_press_ = handed_; }
  // A new page counts from 0 and has had no press.
  void restart() {
    handed_ = 0;
    before_press_.reset();
  }
  std::uint64_t handed() const { return handed_; }
  std::optional<std::uint64_t> before_press() const { return before_press_; }

 private:
  std::uint64_t handed_ = 0;
  std::optional<std::uint64_t> before_press_;
};

}  // namespace zuvo::window
