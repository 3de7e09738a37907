/*
 * Checks that or_null turns a std::optional into JSON, giving the converted value when there is
 * one and null otherwise.
 */
#include "common/json_optional.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace zuvo {
namespace {

TEST(OrNull, TheValueWhenPresentElseNull) {
  // Presence decides, not truth: a held 0 or empty string is written as itself, and only an empty
  // optional becomes null.
  EXPECT_EQ(or_null(std::optional<int>(0)).dump(), "0");
  EXPECT_EQ(or_null(std::optional<int>()).dump(), "null");
  EXPECT_EQ(or_null(std::optional<std::string>("")).dump(), "\"\"");
  EXPECT_EQ(or_null(std::optional<std::string>()).dump(), "null");
  std::map<std::string, std::vector<std::string>> args{{"plan", {"--mode", "plan"}}};
  EXPECT_EQ(or_null(std::optional(args)).dump(), R"({"plan":["--mode","plan"]})");
  // The JSON flavour follows the caller's object.
  nlohmann::json plain = {{"pane", or_null<nlohmann::json>(std::optional<std::string>("p1"))},
                          {"session", or_null<nlohmann::json>(std::optional<std::string>())}};
  EXPECT_EQ(plain.dump(), R"({"pane":"p1","session":null})");
}

}  // namespace
}  // namespace zuvo
