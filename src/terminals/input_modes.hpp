// The input modes a program switches on its terminal that the screen emulator does not report:
// read from the output itself so that a pane attaching later can be put back into them.
#pragma once

#include <string_view>

namespace zuvo::terminals {

enum class MouseReporting { Off, Presses, PressesAndReleases, ButtonMotion, AnyMotion };
enum class MouseEncoding { Default, Utf8, Sgr };

struct InputModes {
  bool keypad = false;       // application keypad (ESC= / ESC>)
  bool cursor_keys = false;  // application cursor keys (?1)
  bool bracketed_paste = false;
  MouseReporting mouse = MouseReporting::Off;
  MouseEncoding mouse_encoding = MouseEncoding::Default;

  // Applies every complete mode sequence of `text`; incomplete ones at the end are ignored (the
  // caller holds them back until they are complete).
  void track(std::string_view text);
};

}  // namespace zuvo::terminals
