// libvterm 0.1 loops forever on a repeat request (CSI n b) whose last glyph has no width, such as
// a combining mark printed on its own; one line of a program's output would then freeze the
// session's screen model. The guard follows the escape-sequence parser across calls and turns the
// final byte of a repeat request into CAN, which makes the emulator drop the request, whenever the
// last printed character was not ASCII. Only the screen model loses those few repeated glyphs: a
// pane draws the program's own bytes.
#pragma once

#include <string>
#include <string_view>

namespace zuvo::terminals {

class RepeatGuard {
 public:
  // `text` as the emulator may receive it: `text` itself, or a corrected copy in `scratch`.
  std::string_view filter(std::string_view text, std::string& scratch);

 private:
  enum class Parse { Ground, Escape, Csi, String, EscapeInString };

  Parse parse_ = Parse::Ground;
  bool csi_is_plain_ = true;  // only digits and ';' so far: a request without leader or intermediates
  bool last_glyph_ascii_ = true;
};

}  // namespace zuvo::terminals
