// A flood of output (a build log, `cat` of a big file) scrolls most of its lines off the top of
// the screen before they could ever be seen. Feeding them to the emulator is what limits the
// output rate, so the screen model feeds a shortened text that leaves the emulator in exactly the
// state the whole text would have left it in.
//
// The shortcut is taken only inside a stretch of plain output: printable text, tab, carriage
// return, line feed, and the colour (SGR) and erase-in-line (EL) requests that change nothing but
// the pen and the cells of the current line. Within such a stretch, when the scroll region is the
// whole screen and at least `rows` line feeds follow a cut point that starts a line, every row on
// the screen at that point is scrolled away before the stretch ends, so what came before the cut
// only matters through four things: the pen (its colour requests are kept), the cursor (a line
// start at the bottom row, where a cursor position request puts it), the bottom row itself (the
// cut's line feed scrolled it in, and so does one more line feed there) and the last glyph that a
// later combining mark or repeat request would reuse (the kept text starts with a printable
// character, which sets it anew). The emulator must keep no scrollback.
//
// To know where plain output starts and whether the scroll region is whole, the skip follows the
// emulator's escape-sequence parser across calls, byte for byte, and the requests that set the
// scroll region, the left and right margins and the margin mode. Anything it does not understand
// only ever disables the shortcut.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::terminals {

class ScrollOffSkip {
 public:
  // `text` as the emulator is to receive it: `text` itself, or the shortened copy in `scratch`.
  // `rows` and `cols` are the emulator's size for this text.
  std::string_view shorten(std::string_view text, int rows, int cols, std::string& scratch);

 private:
  enum class Parse { Ground, Escape, CsiLeader, CsiArgs, CsiIntermediates, String, EscapeInString };

  void begin_run(std::size_t pos, int rows);
  // The run ends before `end`: cuts it when that pays.
  void end_run(std::string_view text, std::size_t end, int rows);
  void begin_sequence(std::size_t pos);
  // One byte of an escape sequence or string.
  void sequence_byte(std::string_view text, std::size_t pos, int rows);
  void escape_byte(std::string_view text, std::size_t pos, int rows);
  void csi_final(std::string_view text, std::size_t pos, int rows);
  void set_region(int rows);
  bool region_is_whole(int rows) const;

  Parse parse_ = Parse::Ground;
  // The escape sequence being read.
  std::size_t sequence_start_ = 0;
  std::string leader_;
  std::string params_;
  bool intermediates_ = false;
  bool acted_inside_ = false;  // a control inside it was carried out

  // Scroll region and margins as the emulator keeps them.
  long region_top_ = 0;
  long region_bottom_ = -1;  // -1: the last row
  bool region_unknown_ = false;
  bool margin_mode_ = false;
  bool margins_set_ = false;

  // The plain output being read in this call.
  bool cuts_allowed_ = false;
  bool in_run_ = false;
  bool run_region_whole_ = false;
  std::size_t run_start_ = 0;
  std::vector<std::size_t> line_feeds_;
  std::vector<std::pair<std::size_t, std::size_t>> colours_;  // SGR requests: offset, length

  // The call's output.
  std::string* out_ = nullptr;
  std::size_t copied_ = 0;
};

}  // namespace zuvo::terminals
