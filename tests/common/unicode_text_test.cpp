#include "common/unicode_text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "common/utf8.hpp"

namespace zuvo {
namespace {

// The byte-wise reading must agree with the White_Space property on every code point, with
// neighbours on both sides so a character is not judged by the bytes around it.
TEST(UnicodeWhiteSpace, ByteLengthAgreesWithThePropertyOnEveryCodePoint) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string encoded;
    append_utf8(encoded, c);
    std::string text = "a" + encoded + "\xE2\x80";
    std::size_t expected = is_white_space(c) ? encoded.size() : 0;
    ASSERT_EQ(white_space_length(text, 1), expected) << std::hex << static_cast<std::uint32_t>(c);
  }
}

TEST(UnicodeWhiteSpace, TrimReadsBothEndsInPlace) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {" \t\n", ""},
      {"\u3000\u00A0word\u2029\u0085", "word"},
      {"  two words ", "two words"},
      {"\u00E9", "\u00E9"},
      // A letter whose last byte looks like the tail of a white-space character stays.
      {"x\u1E80", "x\u1E80"},
      {"\u2026 \u2003", "\u2026"},
  };
  for (const Case& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out) << c.in;
}

TEST(UnicodeWhiteSpace, TrimmedTextCopiesAndRepairs) {
  struct Case {
    std::string_view in;
    std::string_view out;
  } const cases[] = {
      {"", ""},
      {"\u2003 \r\n", ""},
      {"\u3000 model-x \u00A0", "model-x"},
      {" a\u2028b ", "a\u2028b"},                          // inner white space stays
      {" \xFFname\xE2\x80 ", "\uFFFDname\uFFFD"},          // invalid bytes end the trim and become U+FFFD
  };
  for (const Case& c : cases) EXPECT_EQ(trimmed_text(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace zuvo
