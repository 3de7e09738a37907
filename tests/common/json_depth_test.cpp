/*
 * Holds JSON text to 512 levels of nesting. json_depth_within judges raw text by its brackets,
 * json_parse_bounded gives either a value or the reason for refusal, and json_too_deep words the
 * error for the caller.
 */
#include "common/json_depth.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zuvo {
namespace {

// Writes all openers, then as many closers, so nested(2) is "[[]]". With an object opener the
// innermost member has no value; that is not valid JSON, but it is enough for counting depth.
std::string nested(std::size_t depth, std::string_view open = "[", std::string_view close = "]") {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(JsonDepth, CountsOnlyBracketsOutsideStrings) {
  struct Case {
    const char* name;
    std::string text;
    bool within;
  };
  // The real depth is 1. Counting the 600 brackets inside the string would pass 512 and refuse the
  // text.
  const std::string hidden_in_string = "[\"" + std::string(600, '[') + "\"]";
  const Case cases[] = {
      {"512 arrays", nested(512), true},
      {"513 arrays", nested(513), false},
      {"513 objects", nested(512, "{\"a\":", "}").insert(0, "["), false},
      {"siblings do not add up", "[" + nested(300) + "," + nested(300) + "]", true},
      {"brackets inside a string", hidden_in_string, true},
      {"escaped quote keeps the string open", "[\"\\\"" + std::string(600, '{') + "\"]", true},
      {"escaped backslash closes it", "[\"\\\\\"" + nested(600) + "]", false},
      {"many escapes", "[\"" + std::string(100'000, '\\') + "\"]", true},
      {"unterminated string", "[\"" + std::string(600, '['), true},
      {"backslash at the very end", "[\"\\", true},
      {"stray closers", std::string(600, ']') + nested(512), true},
      {"empty", "", true},
  };
  // Depth alone decides: an unterminated string or stray closers count as within the limit,
  // although a parser would reject them.
  for (const auto& c : cases) EXPECT_EQ(json_depth_within(c.text), c.within) << c.name;
}

TEST(JsonDepth, ParseRefusesDeepValuesBeforeBuildingThem) {
  // This text is well-formed, so the refusal has to be TooDeep and not Syntax.
  auto deep = json_parse_bounded(nested(100'000));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error(), JsonRefusal::TooDeep);

  auto broken = json_parse_bounded("[1,");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), JsonRefusal::Syntax);

  // At the limit the value is whole: copied and written out like any other.
  auto deepest = json_parse_bounded(nested(512));
  ASSERT_TRUE(deepest);
  nlohmann::json copy = *deepest;
  EXPECT_EQ(copy.dump(), nested(512));

  auto error = json_too_deep("the request body");
  EXPECT_EQ(error.kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(error.message(), "invalid input: the request body is nested more than 512 levels deep");
}

}  // namespace
}  // namespace zuvo
