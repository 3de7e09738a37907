// The window's slice of the running program: the normal bounds it remembers on every move and
// resize, and in window mode the main window itself.
#pragma once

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
};

}  // namespace zuvo::window
