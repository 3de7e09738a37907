// Where the desktop turns the caret's blinking off, the page's caret is held steady by the slowest
// blink GTK allows instead (its first change would come after twelve days). WebKit keeps a caret
// that may not blink visible by drawing the page again on every display refresh, 60 times a second
// for as long as a text field has the keyboard.
#pragma once

#include <gtk/gtk.h>

namespace zuvo::window {

// Now and whenever the desktop turns blinking off later; once for each settings object, however
// often it is called.
void hold_caret_steady(GtkSettings* settings);

}  // namespace zuvo::window
