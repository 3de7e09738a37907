#include "common/text.hpp"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace zuvo
