#include "window/caret_rest.hpp"

#include <utility>

namespace zuvo::window {

CaretRest::CaretRest(std::chrono::milliseconds rest, std::function<void(bool)> set_blink)
    : rest_us_(std::chrono::duration_cast<std::chrono::microseconds>(rest).count()),
      set_blink_(std::move(set_blink)) {
  input();
}

CaretRest::~CaretRest() {
  if (timer_) {
    g_source_destroy(timer_);
    g_source_unref(timer_);
  }
  // The settings outlive the window: they keep the desktop's blinking.
  if (resting_) set_blink_(true);
}

void CaretRest::input() {
  last_input_us_ = g_get_monotonic_time();
  if (resting_) {
    resting_ = false;
    set_blink_(true);
  }
  if (!timer_) arm(rest_us_);
}

void CaretRest::arm(gint64 after_us) {
  timer_ = g_timeout_source_new(static_cast<guint>((after_us + 999) / 1000));
  g_source_set_callback(timer_, &CaretRest::settle, this, nullptr);
  g_source_attach(timer_, g_main_context_get_thread_default());
}

gboolean CaretRest::settle(gpointer data) {
  auto* self = static_cast<CaretRest*>(data);
  g_source_unref(self->timer_);
  self->timer_ = nullptr;
  gint64 idle = g_get_monotonic_time() - self->last_input_us_;
  if (idle < self->rest_us_) {
    self->arm(self->rest_us_ - idle);
  } else {
    self->resting_ = true;
    self->set_blink_(false);
  }
  return G_SOURCE_REMOVE;
}

}  // namespace zuvo::window
