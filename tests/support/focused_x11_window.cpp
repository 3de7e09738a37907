#include "support/focused_x11_window.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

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
  // Loads the keyboard map and XTest's extension now, so that type_chord sends its keys without a
  // round trip first.
  XKeysymToKeycode(x, XStringToKeysym("space"));
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  XTestQueryExtension(x, &event_base, &error_base, &major, &minor);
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

void FocusedX11Window::type_chord(const std::vector<std::string>& keys) {
  Display* x = connection_->display;
  std::vector<KeyCode> codes;
  for (const auto& key : keys) codes.push_back(XKeysymToKeycode(x, XStringToKeysym(key.c_str())));
  for (KeyCode code : codes) XTestFakeKeyEvent(x, code, True, CurrentTime);
  for (auto code = codes.rbegin(); code != codes.rend(); ++code) XTestFakeKeyEvent(x, *code, False, CurrentTime);
  XFlush(x);
}

}  // namespace zuvo::testing
