#include "support/focused_x11_window.hpp"

#include <X11/Xlib.h>

namespace zuvo::testing {

struct FocusedX11Window::Connection {
  Display* display = nullptr;
  Window window = 0;
  ~Connection() {
    if (window != 0) XDestroyWindow(display, window);
    if (display != nullptr) XCloseDisplay(display);
  }
};

std::unique_ptr<FocusedX11Window> FocusedX11Window::open(const std::string& display) {
  auto connection = std::make_unique<Connection>();
  connection->display = XOpenDisplay(display.c_str());
  if (connection->display == nullptr) return nullptr;
  Display* x = connection->display;
  connection->window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 200, 200, 0, 0, 0);
  XSelectInput(x, connection->window, KeyPressMask | StructureNotifyMask);
  XMapWindow(x, connection->window);
  XEvent event;
  do XNextEvent(x, &event);
  while (event.type != MapNotify);
  XSetInputFocus(x, connection->window, RevertToParent, CurrentTime);
  XSync(x, False);
  return std::unique_ptr<FocusedX11Window>(new FocusedX11Window(std::move(connection)));
}

FocusedX11Window::FocusedX11Window(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}

FocusedX11Window::~FocusedX11Window() = default;

std::vector<std::string> FocusedX11Window::pressed_keys() {
  Display* x = connection_->display;
  while (XPending(x) > 0) {
    XEvent event;
    XNextEvent(x, &event);
    if (event.type != KeyPress) continue;
    const char* name = XKeysymToString(XLookupKeysym(&event.xkey, 0));
    pressed_.emplace_back(name != nullptr ? name : "?");
  }
  return pressed_;
}

}  // namespace zuvo::testing
