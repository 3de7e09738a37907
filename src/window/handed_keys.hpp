// The key presses the window hands its web view, counted once each. The view passes keys to its
// page one at a time, each after the page has taken the one before, while pointer presses go on
// their own, so a busy page can take a click before keys typed ahead of it. With the count, a
// page that takes a press can wait for exactly the keys handed over before it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zuvo::window {

// What tells one key press from another: a press the page leaves unhandled comes back to the
// window as a copy of itself, which must not count again.
struct KeyPress {
  std::uint32_t time = 0;
  std::uint32_t keyval = 0;
  std::uint32_t state = 0;
  std::uint16_t keycode = 0;
  bool operator==(const KeyPress&) const = default;
};

class HandedKeys {
 public:
  // Counts `press` as handed to the view; false when it is the copy of one counted already.
  bool count(const KeyPress& press);
  // A new page starts counting again.
  void restart() { handed_ = 0; }
  std::uint64_t handed() const { return handed_; }

 private:
  std::uint64_t handed_ = 0;
  // The presses counted last, each taken out when its copy comes back.
  std::array<KeyPress, 64> recent_{};
  std::array<bool, 64> waiting_{};
  std::size_t next_ = 0;
};

// The script that tells the page how many keys it has been handed.
std::string handed_keys_script(std::uint64_t handed);

}  // namespace zuvo::window
