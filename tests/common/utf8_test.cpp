#include "common/utf8.hpp"
#include "common/utf8_simd.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

namespace zuvo {
namespace {

TEST(Utf8Validation, EdgesOfEachSequenceLength) {
  struct Case {
    const char* bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ascii that runs past eight bytes", true},
      {"\xC2\x80", true},           // U+0080, the first two-byte value
      {"\xC1\xBF", false},          // overlong
      {"\xDF\xBF", true},
      {"\xE0\xA0\x80", true},       // U+0800
      {"\xE0\x9F\xBF", false},      // overlong
      {"\xED\x9F\xBF", true},       // U+D7FF
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xEF\xBF\xBF", true},
      {"\xF0\x90\x80\x80", true},   // U+10000
      {"\xF0\x8F\xBF\xBF", false},  // overlong
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"abcdefg\xE2\x9C", false},   // cut short at the end
      {"abcdefgh\x80", false},      // a lone continuation after an ASCII run
      {"\xE2\x9C\x93 checked", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << "case " << &c - cases;
}

TEST(Utf8Validation, AgreesWithGLibOnRandomBytes) {
  // Bytes drawn mostly from the lead and continuation ranges, so that near-valid sequences abound.
  std::mt19937 random(12345);
  const unsigned char alphabet[] = {'a', ' ', 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                    0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1), length(0, 24);
  int valid_seen = 0;
  for (int round = 0; round < 200'000; ++round) {
    std::string text(length(random), 'a');
    for (auto& ch : text) ch = static_cast<char>(alphabet[pick(random)]);
    bool expected = g_utf8_validate_len(text.data(), text.size(), nullptr);
    ASSERT_EQ(is_valid_utf8(text), expected) << "round " << round;
    valid_seen += expected;
  }
  EXPECT_GT(valid_seen, 1000);  // the draw must reach the valid side too
}

TEST(Utf8Validation, LongTextsAgreeWithGLibWhereverTheyBreak) {
  // Valid texts of edge characters, then one byte replaced or the text cut, so that every kind of
  // fault lands at every position of the sixteen-byte blocks and across their borders.
  const char* characters[] = {"a", "~", "\x7F", "\xC2\x80", "\xDF\xBF", "\xC3\xA9", "\xE0\xA0\x80",
                              "\xED\x9F\xBF", "\xEE\x80\x80", "\xEF\xBF\xBF", "\xE2\x9C\x93",
                              "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF", "\xF0\x9F\x98\x80"};
  const unsigned char faults[] = {'a', 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                  0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  std::mt19937 random(2024);
  std::uniform_int_distribution<std::size_t> pick_char(0, std::size(characters) - 1), pick_fault(0, sizeof faults - 1),
      count(0, 60);
  int invalid_seen = 0;
  for (int round = 0; round < 50'000; ++round) {
    std::string text;
    for (auto n = count(random); n > 0; --n) text += characters[pick_char(random)];
    if (round % 3 == 1 && !text.empty()) {
      text[std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(random)] =
          static_cast<char>(faults[pick_fault(random)]);
    } else if (round % 3 == 2 && !text.empty()) {
      text.resize(std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(random));
    }
    bool expected = g_utf8_validate_len(text.data(), text.size(), nullptr);
    ASSERT_EQ(is_valid_utf8_scalar(text), expected) << "round " << round;
    if (utf8_simd_available()) {
      ASSERT_EQ(is_valid_utf8_simd(text), expected) << "round " << round;
    }
    ASSERT_EQ(is_valid_utf8(text), expected) << "round " << round;
    invalid_seen += !expected;
  }
  EXPECT_GT(invalid_seen, 5000);
}

TEST(Utf8CharCount, CountsTheBytesThatStartACharacter) {
  struct Case {
    std::string_view text;
    std::size_t count;
  } const cases[] = {
      {"", 0},
      {"abc", 3},
      {"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80", 8},  // two, three and four bytes count once each
      {"\xFF\xFE", 2},                                  // each invalid lead byte is one
      {"a\x80\xBF" "b", 2},                              // stray continuation bytes are none
      {"ab\xE2\x80", 3},                                 // a cut-off character at the end is one
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_char_count(c.text), c.count) << c.text;
}

TEST(WithoutLeadingBoms, DropsEveryMarkAtTheStartOnly) {
  struct Case {
    std::string_view text;
    std::string_view kept;
  } const cases[] = {
      {"", ""},
      {"\xEF\xBB\xBF", ""},
      {"\xEF\xBB\xBF\xEF\xBB\xBF{}", "{}"},                  // a file saved twice with a mark
      {"{}\xEF\xBB\xBF", "{}\xEF\xBB\xBF"},                  // a mark after the start is text
      {"\xEF\xBB{}", "\xEF\xBB{}"},                          // a cut-off mark stays
      {" \xEF\xBB\xBF{}", " \xEF\xBB\xBF{}"},
  };
  for (const auto& c : cases) EXPECT_EQ(without_leading_boms(c.text), c.kept) << c.text;
}

}  // namespace
}  // namespace zuvo
