// The caret of the page's text fields stops blinking once the user has left the keyboard and the
// pointer alone for a while, and blinks again at the next key, press, move or scroll, as GTK's own
// fields do after gtk-cursor-blink-timeout. WebKit follows gtk-cursor-blink, but not that timeout,
// and every blink redraws the page: a caret left blinking in an idle window cost a tenth of a core
// when the page is drawn in software.
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>

namespace zuvo::window {

class CaretRest {
 public:
  // For a desktop whose caret blinks: `set_blink` switches it, only on a change, and back on when the
  // rest ends or the window goes. Timers go to the thread's default main context.
  CaretRest(std::chrono::milliseconds rest, std::function<void(bool)> set_blink);
  ~CaretRest();
  CaretRest(const CaretRest&) = delete;
  CaretRest& operator=(const CaretRest&) = delete;

  // The user pressed a key or a button, moved the pointer or scrolled. One timer at most, however often.
  void input();
  bool resting() const { return resting_; }

 private:
  static gboolean settle(gpointer self);
  void arm(gint64 after_us);

  gint64 rest_us_;
  std::function<void(bool)> set_blink_;
  gint64 last_input_us_ = 0;
  GSource* timer_ = nullptr;
  bool resting_ = false;
};

}  // namespace zuvo::window
