#include "window/caret_hold.hpp"

#include <gtk/gtk.h>

namespace zuvo::window {

CaretHold::CaretHold(GtkSettings* settings) : settings_(settings) { g_object_ref(settings_); }

CaretHold::~CaretHold() {
  // The settings are the process's own and outlive the window.
  release();
  g_object_unref(settings_);
}

void CaretHold::hold() {
  if (held()) return;
  gboolean blinks = FALSE;
  gint time = 0;
  g_object_get(settings_, "gtk-cursor-blink", &blinks, "gtk-cursor-blink-time", &time, nullptr);
  if (!blinks || time == G_MAXINT) return;
  desktop_time_ = time;
  g_object_set(settings_, "gtk-cursor-blink-time", G_MAXINT, nullptr);
}

void CaretHold::release() {
  if (!held()) return;
  gint time = 0;
  g_object_get(settings_, "gtk-cursor-blink-time", &time, nullptr);
  // A blink time the desktop set meanwhile stays.
  if (time == G_MAXINT) g_object_set(settings_, "gtk-cursor-blink-time", *desktop_time_, nullptr);
  desktop_time_.reset();
}

bool CaretHold::is_user_input(const GdkEvent* event) {
  switch (event->type) {
    case GDK_KEY_PRESS:
    case GDK_BUTTON_PRESS:
    case GDK_MOTION_NOTIFY:
    case GDK_SCROLL:
    case GDK_TOUCH_BEGIN:
      return true;
    default:
      return false;
  }
}

}  // namespace zuvo::window
