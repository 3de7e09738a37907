// Keeps two kinds of output that libvterm 0.1 mishandles away from it. The guard follows the
// escape-sequence parser across calls, so a sequence split between calls is caught too.
// - A repeat request (CSI n b) whose last glyph has no width, such as a combining mark printed on
//   its own, makes the library loop forever. Its final byte becomes CAN, which makes the emulator
//   drop the request, whenever the last printed character was not ASCII.
// - A status-string request (DCS $ q ... ST) for a setting the library does not report makes it
//   hand a small integer to vsnprintf as a string. A CAN goes in before the request's terminator,
//   which drops the request unanswered; the requests it reports (SGR, margins, cursor style,
//   protection) still reach it.
// Only the screen model loses these: a pane draws, and answers, the program's own bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zuvo::terminals {

class VtermGuard {
 public:
  // `text` as the emulator may receive it: `text` itself, or a corrected copy in `scratch`.
  std::string_view filter(std::string_view text, std::string& scratch);

 private:
  enum class Parse { Ground, Escape, Csi, DcsHeader, StatusRequest, String, EscapeInString };

  bool status_request_is_reported() const;

  Parse parse_ = Parse::Ground;
  bool csi_is_plain_ = true;  // only digits and ';' so far: a request without leader or intermediates
  bool last_glyph_ascii_ = true;
  std::string dcs_header_;  // parameter and intermediate bytes of a device control string so far
  std::string request_;     // the start of a status-string request's text
  bool request_long_ = false;
};

}  // namespace zuvo::terminals
