/*
 * Checks append_json against nlohmann's own dump: each value is serialised both ways and the two
 * strings must match byte for byte. One test walks a fixed list of edge cases, the other feeds
 * seeded random byte strings, both through the same pair of helpers.
 */
#include "bridge/json_writer.hpp"

#include <gtest/gtest.h>

#include <random>

namespace zuvo::bridge {
namespace {

template <typename Json>
std::string reference(const Json& value) {
  // Indent -1 gives the compact one-line form and false leaves valid non-ASCII text unescaped. The
  // replace handler puts U+FFFD in place of invalid UTF-8, where the default one would throw and
  // leave nothing to compare.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

template <typename Json>
std::string written(const Json& value) {
  std::string out = "prefix:";  // appends, never replaces
  append_json(out, value);
  EXPECT_TRUE(out.starts_with("prefix:"));
  // 7 is the length of "prefix:", so only the appended JSON is returned.
  return out.substr(7);
}

TEST(JsonWriterTest, WritesWhatNlohmannDumps) {
  using nlohmann::json;
  const std::string long_plain(1000, 'a');
  const json cases[] = {
      nullptr, true, false, 0, -1, 42, INT64_MIN, INT64_MAX, UINT64_MAX, 1.5, -0.0, 1e300, 3.0,
      "", "plain", long_plain, long_plain + "\"" + long_plain, "quote\" backslash\\ slash/",
      "\b\f\n\r\t", std::string("\x00\x01\x1f\x7f", 4), "tab\tat the end of eight\t",
      "é", "日本語のテキスト", "emoji 😀 and more text after it", "\xed\x9f\xbf", "\xef\xbf\xbf", "\xf4\x8f\xbf\xbf",
      // Invalid UTF-8: truncated, overlong, surrogate, beyond U+10FFFF, stray continuation.
      "cut \xe6\x97", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\x80 stray", "abcdefg\xff",
      json::array(), json::object(), json::array({1, "two", nullptr, json::array({json::object()})}),
      {{"b", 1}, {"a", {{"nested", "x\ny"}}}, {"key \"quoted\"", json::array({1.25, false})}},
      json::binary({1, 2, 3}),
  };
  for (const auto& value : cases) EXPECT_EQ(written(value), reference(value)) << reference(value);

  // ordered_json keeps insertion order, so "zeta" must come out before "alpha"; plain json sorts
  // its keys.
  nlohmann::ordered_json ordered;
  ordered["zeta"] = 1;
  ordered["alpha"] = {{"y", "é"}, {"x", nullptr}};
  EXPECT_EQ(written(ordered), reference(ordered));
}

TEST(JsonWriterTest, RandomStringsMatchNlohmann) {
  // Bytes drawn mostly from the interesting ones, so escapes, multi-byte sequences and invalid
  // ones fall on every position of the eight-byte steps.
  const unsigned char pool[] = {'a', 'Z', ' ', '"', '\\', '\n', 0x00, 0x1f, 0x7f, 0x80, 0xbf, 0xc2, 0xc3, 0xa9,
                                0xe0, 0xa0, 0xed, 0xe6, 0x97, 0xa5, 0xf0, 0x9f, 0x98, 0x80, 0xf4, 0x90, 0xff};
  // The fixed seed repeats the same strings on every run, so a reported round can be reproduced.
  std::mt19937 random(1234);
  for (int round = 0; round < 5000; ++round) {
    // Lengths run from 0 to 39, from the empty string to four full eight-byte steps and seven
    // bytes left over.
    std::string text(random() % 40, '\0');
    for (auto& c : text) c = static_cast<char>(pool[random() % sizeof pool]);
    nlohmann::json value = text;
    ASSERT_EQ(written(value), reference(value)) << "round " << round;
  }
}

}  // namespace
}  // namespace zuvo::bridge
