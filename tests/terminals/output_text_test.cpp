/*
 * Checks the text steps between a terminal's raw output and its users: cutting reads into valid
 * UTF-8, rewriting faint text for the screen model, trimming the replay buffer and following the
 * input modes a program switches on. Output arrives in arbitrary pieces, so the first two hold
 * back an unfinished character or escape sequence and join it to the next piece. The tests
 * therefore compare what is held back as well as what is passed on. The replay test feeds a buffer
 * past its limit and looks at where the cut falls.
 */
#include <gtest/gtest.h>

#include "terminals/input_modes.hpp"
#include "terminals/replay.hpp"
#include "terminals/sgr_rewrite.hpp"
#include "terminals/utf8_chunker.hpp"

namespace zuvo::terminals {
namespace {

TEST(TerminalOutputText, Utf8ChunksNeverSplitACharacter) {
  struct Case {
    std::vector<std::string> reads;
    bool end;
    std::vector<std::string> chunks;  // the non-empty texts sent, in order
  };
  // An unfinished character is held back until more bytes or the end arrive: "ok\xC3" sends only
  // "ok", while "A\xE2\x82" followed by the end sends "A" and then one replacement character.
  // Bytes that can never be valid are replaced at once, the surrogate's three bytes by three
  // replacement characters.
  const Case cases[] = {
      {{"\xE2\x82", "\xAC"}, false, {"\xE2\x82\xAC"}},
      {{"\xFF" "A"}, false, {"\xEF\xBF\xBD" "A"}},
      {{"A\xE2\x82"}, true, {"A", "\xEF\xBF\xBD"}},
      {{"ab", "\xF0\x9F", "\x98", "\x80z"}, false, {"ab", "\xF0\x9F\x98\x80z"}},
      {{"\xED\xA0\x80"}, false, {"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}},  // a surrogate is not UTF-8
      {{"ok\xC3"}, false, {"ok"}},
      // An invalid byte does not take a character that the read cut in two with it.
      {{"\xFF" "A\xE2\x82", "\xAC"}, false, {"\xEF\xBF\xBD" "A", "\xE2\x82\xAC"}},
  };
  for (const auto& c : cases) {
    Utf8Chunker chunker;
    std::vector<std::string> sent;
    for (const auto& read : c.reads) {
      // A read that only adds to an unfinished character gives an empty text, which is not a
      // chunk.
      if (auto text = chunker.push(read); !text.empty()) sent.push_back(text);
    }
    if (c.end) {
      if (auto text = chunker.finish(); !text.empty()) sent.push_back(text);
    }
    EXPECT_EQ(sent, c.chunks) << ::testing::PrintToString(c.reads);
  }
}

TEST(TerminalOutputText, FaintBecomesItalicForTheScreenModelOnly) {
  struct Case {
    std::string tail, batch, text, new_tail;
  };
  // Faint (2) becomes italic (3), and real italics are dropped so the two can't be confused. 22
  // ends faint and so has to become 22;23 to end the italic standing in for it. A 2 inside a
  // colour, as in 38;5;2, is a value and stays. A sequence cut off at the end moves to the tail,
  // and the next call puts it in front: "\x1b[3" and "8;5;2m" give an unchanged colour.
  const Case cases[] = {
      {"", "\x1b[2m", "\x1b[3m", ""},
      {"", "\x1b[1;2;31m", "\x1b[1;3;31m", ""},
      {"", "\x1b[22m", "\x1b[22;23m", ""},
      {"", "a\x1b[3mb\x1b[23mc", "abc", ""},
      {"", "\x1b[3;1m", "\x1b[1m", ""},
      {"", "\x1b[38;5;2m", "\x1b[38;5;2m", ""},
      {"", "\x1b[38;2;2;2;2m", "\x1b[38;2;2;2;2m", ""},
      {"", "\x1b[4:3m", "\x1b[4:3m", ""},
      {"", "\x1b[?2m", "\x1b[?2m", ""},
      {"", "\x1b[m", "\x1b[m", ""},
      {"", "\x1b[70000;2m", "\x1b[70000;3m", ""},
      {"", "x\x1b[3", "x", "\x1b[3"},
      {"\x1b[3", "8;5;2m", "\x1b[38;5;2m", ""},
      {"", "end\x1b", "end", "\x1b"},
      {"", "\x1b]0;title\x07", "\x1b]0;title\x07", ""},
      {"", "\x1b[2J\x1b[?2004h", "\x1b[2J\x1b[?2004h", ""},
      {"", "\x1b[" + std::string(70, '1'), "\x1b[" + std::string(70, '1'), ""},  // too long to hold back
  };
  for (const auto& c : cases) {
    auto result = sgr_rewrite(c.tail, c.batch);
    EXPECT_EQ(result.text, c.text) << ::testing::PrintToString(c.batch);
    EXPECT_EQ(result.tail, c.new_tail) << ::testing::PrintToString(c.batch);
  }
}

// A flood of plain or coloured text reaches the screen model as the batch itself, not a copy.
TEST(TerminalOutputText, BatchWithNothingToRewriteGoesToTheScreenUncopied) {
  std::string scratch = "left over";
  // Starts out filled so that the check below proves that the call clears an old tail.
  std::string tail = "\x1b[";
  for (std::string_view batch : {std::string_view("plain text\r\n"),
                                 std::string_view("\x1b[1;31mred\x1b[m \x1b[2J\x1b]0;t\x07\x1b(B")}) {
    auto text = sgr_rewrite("", batch, scratch, tail);
    // Equal pointers, not just equal text, show that nothing was copied.
    EXPECT_EQ(text.data(), batch.data()) << ::testing::PrintToString(batch);
    EXPECT_EQ(text.size(), batch.size());
    EXPECT_TRUE(tail.empty());
  }
  auto text = sgr_rewrite("", "a\x1b[2mb\x1b[1", scratch, tail);
  EXPECT_EQ(text, "a\x1b[3mb");
  // Once something is rewritten the result lives in `scratch`, so it is valid only until the next
  // call that uses the same buffer.
  EXPECT_EQ(text.data(), scratch.data());
  EXPECT_EQ(tail, "\x1b[1");
  // The call both reads the old tail and writes the new one, so the old one is passed as a
  // separate copy.
  std::string held = tail;
  text = sgr_rewrite(held, "mc", scratch, tail);
  EXPECT_EQ(text, "\x1b[1mc");
  EXPECT_TRUE(tail.empty());
}

TEST(TerminalOutputText, ReplayTrimsAtALineStart) {
  std::string line(79, 'x');
  line += "\r\n";
  std::string replay;
  bool trimmed = false;
  for (std::size_t total = 0; total < 600 * 1024; total += line.size()) {
    replay += line;
    // The trim stands on the left of || so that it runs every time; the other way round it would
    // stop after the first cut.
    trimmed = replay_trim(replay) || trimmed;
    ASSERT_LE(replay.size(), kReplayLimit);
  }
  EXPECT_TRUE(trimmed);
  // Each line is 79 + 2 = 81 bytes, so a whole multiple of 81 means that the cut fell between two
  // lines.
  EXPECT_EQ(replay.size() % line.size(), 0u);
  EXPECT_EQ(replay.substr(0, line.size()), line);

  // No line feed near the cut: before an escape sequence, else at a character boundary.
  std::string escaped(kReplayLimit, 'a');
  // Puts the only escape sequence about 100 bytes after the earliest point to keep. The "b" added
  // next takes the buffer one byte over the limit, which sets off the trim.
  escaped.replace(escaped.size() - kReplayKept + 100, 4, "\x1b[0m");
  escaped += "b";
  ASSERT_TRUE(replay_trim(escaped));
  EXPECT_TRUE(escaped.starts_with("\x1b[0m"));
  std::string wide;
  while (wide.size() <= kReplayLimit) wide += "\xE2\x82\xAC";
  // Only three-byte characters, with no line feed or escape to cut at, so a cut by byte count
  // alone could leave part of a character at the front.
  ASSERT_TRUE(replay_trim(wide));
  EXPECT_TRUE(wide.starts_with("\xE2\x82\xAC"));
}

TEST(TerminalOutputText, InputModesFollowTheOutput) {
  InputModes modes;
  modes.track("\x1b[?2004h\x1b[?1h\x1b=\x1b[?1002h\x1b[?1006h");
  EXPECT_TRUE(modes.bracketed_paste);
  EXPECT_TRUE(modes.cursor_keys);
  EXPECT_TRUE(modes.keypad);
  EXPECT_EQ(modes.mouse, MouseReporting::ButtonMotion);
  EXPECT_EQ(modes.mouse_encoding, MouseEncoding::Sgr);
  // One sequence may switch several modes, here mouse reporting and its encoding; mode 9 then
  // turns on reporting of presses only.
  modes.track("\x1b[?1002;1006l\x1b>\x1b[?9h");
  EXPECT_EQ(modes.mouse, MouseReporting::Presses);
  EXPECT_EQ(modes.mouse_encoding, MouseEncoding::Default);
  EXPECT_FALSE(modes.keypad);
  // A full reset, which has to clear all modes. The literal is split because the compiler would
  // otherwise read the "c" as another hex digit of the escape.
  modes.track("\x1b" "c");
  EXPECT_FALSE(modes.bracketed_paste);
  EXPECT_EQ(modes.mouse, MouseReporting::Off);
}

}  // namespace
}  // namespace zuvo::terminals
