/*
 * Feeds chunks of bytes to StderrLines and compares the lines it hands to its callback. The table
 * covers line endings, chunks that cut a line or a character, repair of invalid UTF-8, and the cut
 * at 2000 bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/stderr_lines.hpp"

namespace zuvo::lsp {
namespace {

std::vector<std::string> lines_of(const std::vector<std::string>& reads) {
  std::vector<std::string> out;
  StderrLines lines([&out](std::string line) { out.push_back(std::move(line)); });
  for (const auto& read : reads) lines.feed(read);
  // Must come after the last read: it hands over a line that had no line feed, such as "three" in
  // the first case.
  lines.finish();
  return out;
}

std::string repeat(const std::string& unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

TEST(LspStderrLines, Table) {
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::vector<std::string> lines;
  };
  // What goes past the limit is dropped, not carried into a new line. Four-byte characters fill it
  // exactly, 500 * 4 = 2000, while 1 + 999 * 2 = 1999 leaves no room for another two-byte one.
  const Case cases[] = {
      {"lf and crlf", {"one\ntwo\r\nthree"}, {"one", "two", "three"}},
      {"split across reads", {"he", "llo\r", "\nworld\n"}, {"hello", "world"}},
      {"empty lines kept", {"\n\r\n"}, {"", ""}},
      {"invalid bytes repaired", {"\xff ok\n", "\xc3\n"}, {"\uFFFD ok", "\uFFFD"}},
      {"5000 ASCII bytes", {std::string(5000, 'a') + "\n"}, {std::string(2000, 'a')}},
      // 1 + 666 * 3 = 1999 bytes: the 667th euro sign would cross byte 2000.
      {"three-byte characters", {"a" + repeat("\u20ac", 1000) + "\n"}, {"a" + repeat("\u20ac", 666)}},
      {"four-byte characters", {repeat("\U0001F600", 600) + "\n"}, {repeat("\U0001F600", 500)}},
      {"a character cut by the read", {"x" + repeat("\u00e9", 999) + "\xc3", "\xa9\n"}, {"x" + repeat("\u00e9", 999)}},
      {"nothing", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(lines_of(c.reads), c.lines) << c.name;
}

}  // namespace
}  // namespace zuvo::lsp
