// The keyboard of the X11 display as a global hook sees it: XInput2 raw key events on the root
// window, whatever window has the focus, and passive grabs that keep a chord's completing key from
// the other programs. Its thread "zuvo-dictation-hook" lives as long as the object.
#pragma once

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/unique_fd.hpp"

namespace zuvo::platform {

// The keys a chord is made of; both sides of a modifier are one key. Super is the Windows key.
enum class ChordKey { Ctrl, Shift, Super, Space, Other };

// `key` pressed while exactly the named modifiers are held (Caps Lock and Num Lock aside) goes to
// this program alone until it is let go.
struct KeyGrab {
  ChordKey key = ChordKey::Other;
  bool ctrl = false;
  bool shift = false;
  bool super = false;
  bool operator==(const KeyGrab&) const = default;
};

struct KeyHookCallbacks {
  // Every key of the keyboard, in order, on the hook's thread; it must answer at once.
  std::function<void(ChordKey key, bool down, bool repeat)> on_key;
  // The grabs wanted now; asked again every fraction of a second, so a new chord takes effect.
  std::function<std::vector<KeyGrab>()> grabs;
};

class X11KeyHook {
 public:
  // Opens the display DISPLAY names. Keys other programs inject (the XTEST device) are ignored
  // unless `accept_injected`. The error says why there is no hook (no display, no XInput2).
  static std::expected<std::unique_ptr<X11KeyHook>, std::string> start(KeyHookCallbacks callbacks,
                                                                       bool accept_injected);
  ~X11KeyHook();
  X11KeyHook(const X11KeyHook&) = delete;
  X11KeyHook& operator=(const X11KeyHook&) = delete;

 private:
  struct Display;
  X11KeyHook() = default;
  void run();

  std::unique_ptr<Display> display_;
  KeyHookCallbacks callbacks_;
  UniqueFd wake_read_;
  UniqueFd wake_write_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace zuvo::platform
