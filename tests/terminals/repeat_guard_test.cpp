// The screen model survives repeat requests after a glyph without width (libvterm would loop
// forever on them) and still repeats ordinary characters.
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

TEST(RepeatGuard, RepeatRequestsNeverHangTheScreenModel) {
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

}  // namespace
}  // namespace zuvo::terminals
