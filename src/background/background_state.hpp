// Background mode: the window hidden, a tray icon saying what still runs. The flags are atomics so
// commands and the refresh thread read them without the main thread; the icon itself lives on the
// main thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace zuvo::background {

class TrayIcon;

struct BackgroundState {
  std::atomic<bool> active{false};           // in the background now
  std::atomic<bool> refresh_running{false};  // the thread "zuvo-background" runs
  std::atomic<bool> icon_exists{false};      // mirrors `icon` for threads other than the main one

  std::mutex tooltip_lock;
  std::string last_tooltip;

  // Main thread only.
  std::shared_ptr<TrayIcon> icon;
};

}  // namespace zuvo::background
