/*
 * Replaces "no blinking" with an extremely long blink, once at the call and again on each change
 * signal.
 */
#include "window/steady_caret.hpp"

namespace zuvo::window {

namespace {

constexpr char kHeld[] = "zuvo-caret-held-steady";

void steady_if_unblinking(GtkSettings* settings) {
  gboolean blinks = TRUE;
  g_object_get(settings, "gtk-cursor-blink", &blinks, nullptr);
  if (blinks) return;
  // Switching blinking on raises the watched signal again; the handler then reads TRUE and
  // returns, which ends the recursion.
  g_object_set(settings, "gtk-cursor-blink", TRUE, "gtk-cursor-blink-time", G_MAXINT, nullptr);
}

}  // namespace

void hold_caret_steady(GtkSettings* settings) {
  steady_if_unblinking(settings);
  // The mark on the object keeps repeated calls from connecting a second handler.
  if (g_object_get_data(G_OBJECT(settings), kHeld)) return;
  g_object_set_data(G_OBJECT(settings), kHeld, GINT_TO_POINTER(1));
  g_signal_connect(settings, "notify::gtk-cursor-blink",
                   G_CALLBACK(+[](GtkSettings* changed, GParamSpec*, gpointer) { steady_if_unblinking(changed); }),
                   nullptr);
}

}  // namespace zuvo::window
