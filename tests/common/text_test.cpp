#include "common/text.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace zuvo {
namespace {

TEST(QuotedText, EscapesWhatAMessageCannotShowAsIs) {
  struct Case {
    std::string text;
    std::string quoted;
  } const cases[] = {
      {"", "\"\""},
      {"a\"b\\c\td\x01", "\"a\\\"b\\\\c\\td\\u{1}\""},
      {"line\r\nnext", "\"line\\r\\nnext\""},
      {std::string("nul\0end", 7), "\"nul\\0end\""},
      {"\x7F\xC2\x85", "\"\\u{7f}\\u{85}\""},           // DEL and a C1 control
      {"caf\xC3\xA9 \xE2\x9C\x93", "\"caf\xC3\xA9 \xE2\x9C\x93\""},  // other characters stay
      {"a\xFF" "b\xE2\x82", "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\""},  // invalid bytes become U+FFFD
  };
  for (const auto& c : cases) EXPECT_EQ(quoted_text(c.text), c.quoted) << c.text;
}

TEST(WithoutControls, KeepsEverythingButControlCharacters) {
  struct Case {
    std::string text;
    std::string kept;
  } const cases[] = {
      {"", ""},
      {"a\x1b]0;evil\x07" "b.txt \xE2\x80\x94 ZUVOFORGE", "a]0;evilb.txt \xE2\x80\x94 ZUVOFORGE"},  // ESC and BEL
      {"tab\tline\r\n\x7F\xC2\x85\xC2\x9B", "tabline"},  // DEL and C1 controls too
      {std::string("nul\0end", 7), "nulend"},
      {"caf\xC3\xA9 \xE2\x80\xAE", "caf\xC3\xA9 \xE2\x80\xAE"},  // other characters stay
      {"a\xFF", "a\xEF\xBF\xBD"},                                // invalid bytes become U+FFFD
  };
  for (const auto& c : cases) EXPECT_EQ(without_controls(c.text), c.kept) << c.text;
}

TEST(SecretEqual, EqualOnlyForTheSameBytes) {
  EXPECT_TRUE(secret_equal("", ""));
  EXPECT_TRUE(secret_equal("k3y", "k3y"));
  EXPECT_FALSE(secret_equal("k3y", "k3z"));
  EXPECT_FALSE(secret_equal("k3y", "k3"));
  EXPECT_FALSE(secret_equal("k3", "k3y"));
  EXPECT_FALSE(secret_equal(std::string("a\0b", 3), std::string("a\0c", 3)));
}

TEST(FirstChars, CutsBetweenCharactersAndKeepsInvalidBytes) {
  struct Case {
    std::string text;
    std::size_t count;
    std::string kept;
  } const cases[] = {
      {"", 3, ""},
      {"abc", 0, ""},
      {"abc", 3, "abc"},
      {"abcdef", 4, "abcd"},
      {"caf\xC3\xA9 cr\xC3\xA8me", 4, "caf\xC3\xA9"},       // a two-byte character counts once
      {"\xE2\x80\x94\xF0\x9F\x98\x80x", 2, "\xE2\x80\x94\xF0\x9F\x98\x80"},  // three and four bytes
      {"a\xFF\xFE" "b", 3, "a\xFF\xFE"},                   // each invalid byte is one, kept as is
      {"ab\xE2\x80", 5, "ab\xE2\x80"},                      // a cut-off character at the end stays
  };
  for (const auto& c : cases) EXPECT_EQ(first_chars(c.text, c.count), c.kept) << c.text << " / " << c.count;
}

TEST(TrimAny, CutsOnlyTheGivenBytesAndOnlyAtTheEnds) {
  struct Case {
    std::string_view text;
    std::string_view set;
    std::string_view kept;
  } const cases[] = {
      {"", kSpaceTab, ""},
      {" \t \t", kSpaceTab, ""},                        // nothing but the set
      {"\t gzip ;q=1 \t", kSpaceTab, "gzip ;q=1"},       // inner space stays
      {" value\r\n", kSpaceTab, "value\r\n"},            // line ends are not HTTP's optional space
      {" value\r\n", kSpaceTabLineEnds, "value"},
      {"\vvalue\f", kSpaceTabLineEnds, "\vvalue\f"},     // VT and FF only in the ASCII set
      {"\vvalue\f", " \t\r\n\v\f", "value"},
      {"\xC2\xA0x\xC2\xA0", kSpaceTab, "\xC2\xA0x\xC2\xA0"},  // bytes of other characters stay
  };
  for (const auto& c : cases) EXPECT_EQ(trim_any(c.text, c.set), c.kept) << c.text;
}

TEST(TrimAsciiSpace, CutsTheSixSpaceBytesAtTheEndsAndNothingElse) {
  struct Case {
    std::string_view text;
    std::string_view kept;
  } const cases[] = {
      {"", ""},
      {" \t\n\v\f\r", ""},                       // each of the six, and nothing else
      {"\v\f value \r\n", "value"},
      {"{\"a\": 1}\n", "{\"a\": 1}"},              // a line's own line feed
      {"a \t\r\nb", "a \t\r\nb"},                // inner space stays
      {"\x08x\x0E", "\x08x\x0E"},                  // the bytes either side of the range stay
      {"\x1Fx\x7F", "\x1Fx\x7F"},
      {std::string_view("\0x\0", 3), std::string_view("\0x\0", 3)},
      {"\xC2\xA0x\xC2\x85", "\xC2\xA0x\xC2\x85"},  // NBSP and NEL are not ASCII space
      {"  x", "x"},
      {"x  ", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_ascii_space(c.text), c.kept) << c.text;
}

TEST(AsciiLower, LowersOnlyAsciiCapitals) {
  struct Case {
    std::string_view text;
    std::string_view lowered;
  } const cases[] = {
      {"", ""},
      {"Content-Type: TEXT/Html", "content-type: text/html"},
      {"@[`{", "@[`{"},                                      // the bytes around A-Z stay
      {"\xC3\x89T\xC3\x89", "\xC3\x89t\xC3\x89"},              // UTF-8 capitals are not ASCII
      {std::string_view("A\0B", 3), std::string_view("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(ascii_lower(c.text), c.lowered) << c.text;
  EXPECT_TRUE(ascii_iequal("Keep-Alive", "keep-ALIVE"));
  EXPECT_FALSE(ascii_iequal("\xC3\x89", "\xC3\xA9"));
}

TEST(FirstFilledLine, SkipsBlankLinesAndTrimsTheFirstOther) {
  struct Case {
    std::string_view text;
    std::string_view line;
  } const cases[] = {
      {"", ""},
      {"\n \n\t\n", ""},                              // every line blank
      {"tool 1.2.3\nmore", "tool 1.2.3"},
      {"\r\n  \n  tool 1.2.3 \r\nmore", "tool 1.2.3"},  // CR is trimmed with the rest
      {"\n\nlast", "last"},                             // the last line has no line feed
  };
  for (const auto& c : cases) EXPECT_EQ(first_filled_line(c.text, trim_ascii_space), c.line) << c.text;
  // The trim decides what is blank: the no-break space is blank only to a Unicode trim.
  EXPECT_EQ(first_filled_line("\u00A0\nx", trim_ascii_space), "\u00A0");
  EXPECT_EQ(first_filled_line("\u00A0\nx", [](std::string_view line) { return trim_any(line, "\xC2\xA0"); }), "x");
}

TEST(Joined, PutsTheSeparatorBetweenEachTwoParts) {
  EXPECT_EQ(joined(std::vector<std::string>{}, ", "), "");
  EXPECT_EQ(joined(std::vector<std::string>{"a.txt"}, ", "), "a.txt");
  EXPECT_EQ(joined(std::vector<std::string>{"a.txt", "b/c.txt", "d"}, ", "), "a.txt, b/c.txt, d");
  constexpr std::string_view kArgs[] = {"--resume", "", "last"};  // an empty part keeps its place
  EXPECT_EQ(joined(std::span<const std::string_view>(kArgs), " "), "--resume  last");
}

TEST(WithoutTrailingSlashes, CutsEverySlashAtTheEndOnly) {
  struct Case {
    std::string_view text;
    std::string_view kept;
  } const cases[] = {
      {"", ""}, {"/", ""}, {"///", ""}, {"/r/app", "/r/app"}, {"/r/app//", "/r/app"}, {"//r/a b/", "//r/a b"},
  };
  for (const auto& c : cases) EXPECT_EQ(without_trailing_slashes(c.text), c.kept) << c.text;
}

TEST(HexValue, DigitsOfEitherCaseAndNothingElse) {
  struct Case {
    char c;
    int value;
  } const cases[] = {
      {'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},
      {'g', -1}, {'G', -1}, {'/', -1}, {':', -1}, {'@', -1}, {'`', -1}, {' ', -1}, {'\0', -1}, {'\xC3', -1},
  };
  for (const auto& c : cases) EXPECT_EQ(hex_value(c.c), c.value) << static_cast<int>(c.c);
}

}  // namespace
}  // namespace zuvo
