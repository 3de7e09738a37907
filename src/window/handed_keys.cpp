/*
 * Counts a key press unless it equals a remembered one still waiting, which it uses up instead,
 * and writes a count as a script for the page.
 */
#include "window/handed_keys.hpp"

namespace zuvo::window {

bool HandedKeys::count(const KeyPress& press) {
  for (std::size_t i = 0; i < recent_.size(); ++i) {
    if (waiting_[i] && recent_[i] == press) {
      waiting_[i] = false;
      return false;
    }
  }
  recent_[next_] = press;
  waiting_[next_] = true;
  next_ = (next_ + 1) % recent_.size();
  ++handed_;
  return true;
}

std::string handed_keys_script(std::uint64_t handed) {
  return "window.__ZUVO_KEYS_HANDED__=" + std::to_string(handed) + ";";
}

}  // namespace zuvo::window
