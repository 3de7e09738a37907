/*
 * Checks that json_text_size gives the exact byte length of a value's compact dump(), across
 * numbers, escapes, non-ASCII text and nested containers.
 */
#include "common/json_size.hpp"

#include <gtest/gtest.h>

namespace zuvo {
namespace {

TEST(JsonSize, CountsWhatDumpWrites) {
  const nlohmann::json cases[] = {
      nullptr,
      true,
      -12,
      18446744073709551615u,
      0.1,
      1e300,
      "",
      "quote \" backslash \\ tab \t newline \n bell \x07",
      "caf\u00e9 \u4e2d\u6587 \U0001F600",
      nlohmann::json::array(),
      nlohmann::json::object(),
      {{"message", "call 1"}, {"nested", {{"list", {1, 2.5, "three", nullptr, false}}, {"empty", nlohmann::json::object()}}}},
      nlohmann::json::parse(R"([[[{"a":[{}]}]],"\u0000"])"),
  };
  for (const auto& value : cases) EXPECT_EQ(json_text_size(value), value.dump().size()) << value.dump();
}

}  // namespace
}  // namespace zuvo
