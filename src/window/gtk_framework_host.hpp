// The window operations the page may call, done with GTK on the main window.
#pragma once

#include <memory>

#include "runtime/framework_host.hpp"
#include "window/main_window.hpp"

namespace zuvo::window {

std::shared_ptr<FrameworkHost> make_framework_host(std::shared_ptr<MainWindow> window);

}  // namespace zuvo::window
