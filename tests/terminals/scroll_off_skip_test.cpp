// The shortened feed must leave the emulator exactly as the whole text would: two emulators, one
// fed everything and one fed the shortened text, are compared cell by cell, then again after a
// follow-up that reuses the last glyph (a combining mark, a repeat request) and a line feed.
#include <gtest/gtest.h>
#include <vterm.h>

#include <memory>
#include <random>

#include "terminals/scroll_off_skip.hpp"

namespace zuvo::terminals {
namespace {

struct VTermDeleter {
  void operator()(VTerm* vt) const { vterm_free(vt); }
};

class Emulator {
 public:
  Emulator(int rows, int cols) : vt_(vterm_new(rows, cols)), rows_(rows), cols_(cols) {
    vterm_set_utf8(vt_.get(), 1);
    screen_ = vterm_obtain_screen(vt_.get());
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  void feed(std::string_view text) { vterm_input_write(vt_.get(), text.data(), text.size()); }

  // Everything a later byte could notice, as text.
  std::string dump() const {
    std::string out;
    VTermPos cursor{};
    VTermState* state = vterm_obtain_state(vt_.get());
    vterm_state_get_cursorpos(state, &cursor);
    out += "cursor " + std::to_string(cursor.row) + "," + std::to_string(cursor.col) + "\n";
    for (int row = 0; row < rows_; ++row) {
      const VTermLineInfo* info = vterm_state_get_lineinfo(state, row);
      out += "line " + std::to_string(info->doublewidth) + std::to_string(info->doubleheight) + ":";
      for (int col = 0; col < cols_; ++col) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
        out += ' ';
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) out += std::to_string(cell.chars[i]) + "+";
        out += std::to_string(cell.width) + (cell.attrs.bold ? "b" : "") + (cell.attrs.italic ? "i" : "") +
               (cell.attrs.reverse ? "r" : "") + std::to_string(cell.attrs.underline);
        auto colour = [&](const VTermColor& c) {
          if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return std::string("d");
          if (VTERM_COLOR_IS_INDEXED(&c)) return "x" + std::to_string(c.indexed.idx);
          return "#" + std::to_string(c.rgb.red) + "." + std::to_string(c.rgb.green) + "." + std::to_string(c.rgb.blue);
        };
        out += colour(cell.fg) + "/" + colour(cell.bg);
      }
      out += "\n";
    }
    return out;
  }

 private:
  std::unique_ptr<VTerm, VTermDeleter> vt_;
  VTermScreen* screen_ = nullptr;
  int rows_;
  int cols_;
};

// Feeds `fragments` in order to a plain emulator and, shortened, to another; true when any was cut.
bool expect_same_screen(const std::vector<std::string>& fragments, int rows, int cols, const std::string& label) {
  Emulator whole(rows, cols), shortened(rows, cols);
  ScrollOffSkip skip;
  std::string scratch;
  bool cut = false;
  for (const auto& fragment : fragments) {
    whole.feed(fragment);
    auto text = skip.shorten(fragment, rows, cols, scratch);
    cut = cut || text.size() < fragment.size();
    shortened.feed(text);
  }
  EXPECT_EQ(whole.dump(), shortened.dump()) << label;
  // A repeat request only follows a printable glyph here: libvterm 0.1.4 never ends repeating a
  // glyph of width 0, which a combining mark left alone becomes.
  for (std::string_view after : {"\xCC\x81", "\n", "tail\x1b[2b\r\n"}) {
    whole.feed(after);
    shortened.feed(after);
  }
  EXPECT_EQ(whole.dump(), shortened.dump()) << label << " (after the follow-up)";
  return cut;
}

std::string lines(int count, const std::string& line) {
  std::string out;
  for (int i = 0; i < count; ++i) out += line + std::to_string(i) + "\r\n";
  return out;
}

TEST(ScrollOffSkip, FloodsAreShortenedWithoutChangingTheScreen) {
  struct Case {
    std::string label;
    std::vector<std::string> fragments;
    bool cut;
  };
  const std::string colour_line = "\x1b[01;31m\x1b[Kerror:\x1b[m\x1b[K in \x1b[1mfile\x1b[0m line ";
  const Case cases[] = {
      {"plain lines", {lines(500, std::string(70, 'x'))}, true},
      {"lines wider than the screen", {lines(300, std::string(130, 'w'))}, true},
      {"colour and erase requests", {lines(400, colour_line)}, true},
      {"the pen after a colour left open", {"\x1b[44;33m" + lines(400, "blue ") + "\x1b[7m" + lines(100, "v ")}, true},
      {"wide glyphs and combining marks", {lines(300, "e\xCC\x81 \xE4\xB8\xAD\xE6\x96\x87 ")}, true},
      {"tabs", {lines(300, "a\tb\tc")}, true},
      {"fragments carried over calls", {lines(100, "one "), lines(100, "two "), "no line end", lines(200, "three ")}, true},
      // A scroll region keeps rows outside it: nothing may be skipped while one is set.
      {"scroll region", {"\x1b[5;10r" + lines(400, "inside ")}, false},
      {"scroll region ended", {"\x1b[5;10r" + lines(50, "in ") + "\x1b[r" + lines(400, "out ")}, true},
      {"region as large as the screen", {"\x1b[1;24r" + lines(400, "full ")}, true},
      {"left and right margins", {"\x1b[?69h\x1b[5;20s" + lines(400, "m ")}, false},
      {"margins after a reset", {"\x1b[?69h\x1b[5;20s" + lines(50, "m ") + "\x1b" "c" + lines(400, "r ")}, true},
      // Line feeds inside a title string are carried out, but the string is not plain output.
      {"string with line feeds", {"\x1b]0;" + lines(200, "title ") + "\x07" + lines(5, "after ")}, false},
      {"string across calls", {"\x1b]0;start", lines(200, "in the title "), "\x1b\\" + lines(300, "text ")}, true},
      {"string end split over calls", {"\x1b]0;start\x1b", "\\" + lines(300, "text ")}, true},
      {"string cut short by a request", {"\x1b]0;start\x1b", "[31m" + lines(300, "red ")}, true},
      {"cursor moves between lines", {lines(100, "a") + "\x1b[5;5Hmoved" + lines(200, "b")}, true},
      {"line feeds without carriage returns", {std::string(400, '\n') + "x"}, false},
      {"a control in a colour request", {lines(100, "a ") + "\x1b[3\n1m" + lines(100, "b ")}, true},
      {"delete inside a request", {lines(100, "a ") + "\x1b[3\x7f" "1m" + lines(100, "b ")}, true},
      {"short output", {lines(30, "few ")}, false},
  };
  for (const auto& c : cases) {
    for (auto [rows, cols] : {std::pair{24, 80}, std::pair{3, 6}, std::pair{50, 132}}) {
      bool cut = expect_same_screen(c.fragments, rows, cols, c.label + " at " + std::to_string(rows) + "x" + std::to_string(cols));
      if (rows == 24 && cols == 80) {
        EXPECT_EQ(cut, c.cut) << c.label;
      }
    }
  }
}

TEST(ScrollOffSkip, RandomOutputLeavesTheSameScreen) {
  const std::vector<std::string> tokens = {
      "plain text ", "\r\n", "\r\n", "\r\n", "\n", "\r", "\t", "\x1b[31m", "\x1b[0m", "\x1b[1;4m", "\x1b[m",
      "\x1b[38;5;200m", "\x1b[48;2;1;2;3m", "\x1b[K", "\x1b[2K", "\x1b[3;7r", "\x1b[r", "\x1b[2;5H", "\x1b[A",
      "\x1b[L", "\x1b[M", "\x1b[2J", "\x1bM", "\x1b" "7", "\x1b" "8", "\x1b[4h", "\x1b[4l", "\x1b[?7l", "\x1b[?7h",
      "\x1b[?69h", "\x1b[?69l", "\x1b[3;9s", "\x1b[s", "\x1b" "c", "\x1b#6", "\x1b#5", "\x1b]2;t\nitle\x07",
      "\xE4\xB8\xAD", "e\xCC\x81", "z\x1b[3b", "\x1b[?1049h", "\x1b[?1049l", "\x1b(0qqq\x1b(B", "\x08",
      "\x1b[20h", "\x1b[20l", "\x1b[", "5", "m", std::string(90, 'y'),
  };
  std::mt19937 random(20261216);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::string> fragments(3);
    std::uniform_int_distribution<std::size_t> pick(0, tokens.size() - 1);
    // Mostly lines, so that cuts happen, with other tokens often or now and then.
    const unsigned other_token_every = round % 2 ? 3 : 60;
    for (auto& fragment : fragments) {
      for (int i = 0; i < 1500; ++i) {
        fragment += random() % other_token_every == 0 ? tokens[pick(random)] : (random() % 2 ? "line of text\r\n" : "\x1b[32mok\x1b[m\r\n");
      }
    }
    expect_same_screen(fragments, 24, 80, "round " + std::to_string(round));
    expect_same_screen(fragments, 4, 7, "small, round " + std::to_string(round));
  }
}

}  // namespace
}  // namespace zuvo::terminals
