// Standard base64 both ways; the strict reader refuses every non-canonical form.
#include <gtest/gtest.h>

#include <string>

#include "common/base64.hpp"

namespace zuvo {
namespace {

TEST(Base64, RoundTripsEveryLengthAndByte) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) {
    bytes.push_back(static_cast<char>(i * 7));
    auto text = base64_encode(bytes);
    auto back = base64_decode_strict(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(*back, bytes);
  }
  EXPECT_EQ(base64_encode("hi?"), "aGk/");
  EXPECT_EQ(base64_encode(std::string("\xfb\xff", 2)), "+/8=");
}

TEST(Base64, StrictReaderRefusesNonCanonicalInput) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {"", true},          {"aGk/", true},     {"aGk=", true},      {"aA==", true},
      {"aGk", false},      // no padding
      {"aA=", false},      // padding cut short
      {"aGk/\n", false},   // line break
      {"aG k/", false},    // blank
      {"aGk=aGk=", false}, // padding before the end
      {"aB==", false},     // pad bits not zero
      {"aGl=", false},     // pad bits not zero, one "="
      {"a===", false},     {"====", false},    {"aG-_", false},     // URL alphabet
  };
  for (const auto& c : cases) EXPECT_EQ(base64_decode_strict(c.text).has_value(), c.ok) << '"' << c.text << '"';
}

}  // namespace
}  // namespace zuvo
