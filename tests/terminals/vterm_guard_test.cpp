// The screen model survives the output libvterm mishandles: repeat requests after a glyph without
// width (it would loop forever) and status-string requests it does not report (it would read a
// null string; the sanitizer build stops there). Ordinary repeats and the reported status strings
// still work.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/unicode_text.hpp"
#include "terminals/screen_model.hpp"

namespace zuvo::terminals {
namespace {

std::string row_text(const ScreenModel& model, int row) {
  std::u32string text;
  for (int col = 0; col < model.cols(); ++col) {
    ScreenCell cell = model.cell(row, col);
    text += cell.text.empty() && cell.width > 0 ? U" " : cell.text;
  }
  while (!text.empty() && text.back() == U' ') text.pop_back();
  return to_utf8(text);
}

struct RepeatCase {
  const char* name;
  std::vector<std::string> fragments;  // fed one call each
  std::string first_row;
};

TEST(VtermGuard, RepeatRequestsNeverHangTheScreenModel) {
  // A lone combining mark has no width, so the next glyph takes its cell. A hang shows as the
  // test's time-out.
  const std::vector<RepeatCase> cases = {
      {"ascii repeats", {"ab\x1b[3bc"}, "abbbbc"},
      {"lone combining mark", {"\xcc\x81\x1b[5b", "x"}, "x"},
      {"request split across calls", {"\xcc\x81\x1b[", "5", "b", "y"}, "y"},
      {"after a combined character", {"e\xcc\x81\x1b[2b", "z"}, "e\xcc\x81z"},
      {"ascii after non-ascii repeats again", {"\xc3\xa9q\x1b[2b"}, "\xc3\xa9qqq"},
      {"a string does not end the guard's sync", {"\x1b]0;title\x07\xcc\x81\x1b[4b", "w"}, "w"},
      {"a request with a leader is no repeat", {"\xcc\x81\x1b[?1b", "v"}, "v"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenModel model(4, 20);
    for (const auto& fragment : c.fragments) model.feed(fragment);
    EXPECT_EQ(row_text(model, 0), c.first_row);
  }
}

struct StatusCase {
  const char* name;
  std::vector<std::string> fragments;  // fed one call each
  std::string replies;                 // what the screen model answers, all calls together
  std::string first_row;
};

TEST(VtermGuard, UnreportedStatusRequestsNeverReachTheLibrary) {
  const std::vector<StatusCase> cases = {
      {"conformance level", {"\x1bP$q\"p\x1b\\after"}, "", "after"},
      {"unknown setting", {"a\x1bP$qx\x1b\\b"}, "", "ab"},
      {"ended by BEL", {"\x1bP$qt\x07" "c"}, "", "c"},
      {"three bytes compared", {"\x1bP$q\"qq\x1b\\d"}, "", "d"},
      {"a long request", {"\x1bP$q" + std::string(200, 'm') + "\x1b\\e"}, "", "e"},
      {"a control inside the request", {"\x1bP$qm\n\x1b\\"}, "", ""},
      {"a request split in every place", {"\x1b", "P", "$", "q", "\"", "p", "\x1b", "\\", "f"}, "", "f"},
      {"terminator in the next call", {"\x1bP$qx", "\x1b\\g"}, "", "g"},
      {"header in the previous call", {"\x1bP", "$qx\x1b\\h"}, "", "h"},
      {"an escape sequence ends the request", {"\x1bP$qx\x1b[2Ci"}, "", "  i"},
      {"cancelled by the program", {"\x1bP$qx\x18j\x1b\\"}, "", "j"},
      {"no status request", {"\x1bP1$qx\x1b\\k", "\x1bP$$qx\x1b\\l"}, "", "kl"},
      {"reported: rendition", {"\x1b[1;31m\x1bP$qm\x1b\\"}, "\x1bP1$r1;31m\x1b\\", ""},
      {"reported: margins", {"\x1bP$qr\x1b\\"}, "\x1bP1$r1;4r\x1b\\", ""},
      {"reported: protection", {"\x1bP$q\"q\x1b\\"}, "\x1bP1$r2\"q\x1b\\", ""},
      {"reported: cursor style", {"\x1bP$q q\x1b\\"}, "\x1bP1$r1 q\x1b\\", ""},
      {"reported: empty", {"\x1bP$q\x1b\\"}, "\x1bP0$r\x1b\\", ""},
      {"other strings pass", {"\x1b]0;t\x1b\\\x1bPq#0\x1b\\m"}, "", "m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenModel model(4, 20);
    std::string replies;
    for (const auto& fragment : c.fragments) replies += model.feed(fragment);
    EXPECT_EQ(replies, c.replies);
    EXPECT_EQ(row_text(model, 0), c.first_row);
  }
}

}  // namespace
}  // namespace zuvo::terminals
