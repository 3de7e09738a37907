// A plain X11 window that holds the keyboard focus and records the keys pressed in it, to see
// what reaches the application the user is typing into.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zuvo::testing {

class FocusedX11Window {
 public:
  // Mapped and focused on `display` (":N"); nullptr when the display cannot be opened.
  static std::unique_ptr<FocusedX11Window> open(const std::string& display);
  ~FocusedX11Window();
  FocusedX11Window(const FocusedX11Window&) = delete;
  FocusedX11Window& operator=(const FocusedX11Window&) = delete;

  // The key names (XKeysymToString of the unshifted keysym, "space", "a") of every key pressed in
  // the window so far.
  std::vector<std::string> pressed_keys();

  // Presses `keys` (keysym names: "Control_L", "space") in order and lets them go in reverse,
  // through XTest on this window's own connection: the keys reach the server within microseconds,
  // where an xdotool run first starts a process.
  void type_chord(const std::vector<std::string>& keys);

 private:
  struct Connection;
  explicit FocusedX11Window(std::unique_ptr<Connection> connection);
  std::unique_ptr<Connection> connection_;
  std::vector<std::string> pressed_;
};

}  // namespace zuvo::testing
