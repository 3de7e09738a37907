// While the keyboard is in a field whose caret the page does not show (a terminal's input, which
// draws a cursor of its own), the page asks the window to stop the caret's blinking: each blink still
// draws the page, a frame every blink for as long as the terminal has the keyboard. The hold puts
// GTK's blink time at its slowest, where WebKit's next blink neither changes the caret nor comes
// again, and gives the desktop's blink time back at the user's next key, press, move or scroll,
// before the window hands that event on, so that a field the user then reaches blinks as usual.
#pragma once

#include <optional>

typedef struct _GtkSettings GtkSettings;
typedef union _GdkEvent GdkEvent;

namespace zuvo::window {

class CaretHold {
 public:
  explicit CaretHold(GtkSettings* settings);
  ~CaretHold();
  CaretHold(const CaretHold&) = delete;
  CaretHold& operator=(const CaretHold&) = delete;

  // A caret the desktop does not blink (already at the slowest blink) is left as it is.
  void hold();
  void release();
  bool held() const { return desktop_time_.has_value(); }

  // The events that end a hold: the user at the keyboard or the pointer.
  static bool is_user_input(const GdkEvent* event);

 private:
  GtkSettings* settings_;
  std::optional<int> desktop_time_;
};

}  // namespace zuvo::window
