// The window's slice of the running program: the normal bounds it remembers on every move and
// resize, and in window mode the main window itself.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "window/window_bounds.hpp"

namespace zuvo::window {

class MainWindow;

struct WindowState {
  std::mutex bounds_lock;
  std::optional<WindowBounds> bounds;
  // Made after setup in window mode; used on the main thread only. Empty headless.
  std::shared_ptr<MainWindow> main_window;
  // The window's page is composited on the CPU (the display's GL is a software rasteriser), set
  // before the page loads. WebKit then leaves a WebGL canvas on screen as it was at its last full
  // repaint, so terminals that did not have the keyboard showed stale output.
  std::atomic<bool> page_drawn_on_cpu{false};
};

}  // namespace zuvo::window
