/*
 * Checks that json_parse_request accepts the same values as a plain parse but refuses text in
 * which one object names a key twice. A refusal carries a reason and, for a repeated key, the key
 * itself; broken and too deeply nested texts have reasons of their own.
 */
#include "common/json_request.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zuvo {
namespace {

TEST(JsonRequest, RefusesAnObjectThatNamesAKeyTwice) {
  using Reason = JsonRequestRefusal::Reason;
  struct Case {
    const char* name;
    std::string text;
    std::optional<Reason> refusal;  // none: parsed
    std::string key = {};
  };
  const Case cases[] = {
      {"distinct keys", R"({"a":1,"b":{"c":[1,2]}})", std::nullopt},
      {"repeated at the top", R"({"a":1,"a":2})", Reason::DuplicateKey, "a"},
      {"repeated in a nested object", R"({"x":{"k":1,"k":2}})", Reason::DuplicateKey, "k"},
      {"the same key in sibling objects", R"([{"k":1},{"k":2}])", std::nullopt},
      {"the same key in parent and child", R"({"k":{"k":1}})", std::nullopt},
      {"colons inside keys and values", R"({"a:b":"c:d","e":"::","f":[":"]})", std::nullopt},
      {"a repeated key holding a colon", R"({"a:b":1,"a:b":2})", Reason::DuplicateKey, "a:b"},
      {"escaped quotes around colons", R"({"a\":":"\":","b":"\\"})", std::nullopt},
      {"a repeated key with an escaped quote", R"({"a\"":1,"a\"":2})", Reason::DuplicateKey, "a\""},
      {"the same key written two ways", R"({"\u0061":1,"a":2})", Reason::DuplicateKey, "a"},
      {"the first repeat in the text is named", R"({"z":1,"z":2,"a":{"b":1,"b":2}})", Reason::DuplicateKey, "z"},
      {"also when it is nested", R"({"a":{"b":1,"b":2},"z":1,"z":2})", Reason::DuplicateKey, "b"},
      {"a body that is not JSON", R"({"a":})", Reason::Syntax},
      {"a body cut short", R"({"a":1)", Reason::Syntax},
      {"a body too deep", std::string(600, '[') + std::string(600, ']'), Reason::TooDeep},
  };
  for (const auto& c : cases) {
    auto parsed = json_parse_request(c.text);
    if (!c.refusal) {
      ASSERT_TRUE(parsed) << c.name;
      // A plain parse accepts repeated keys without complaint, so it can serve as the yardstick
      // only for cases that expect no refusal.
      EXPECT_EQ(*parsed, nlohmann::json::parse(c.text)) << c.name;
      // The checks below read error() and *c.refusal, neither of which exists for a parsed case.
      continue;
    }
    ASSERT_FALSE(parsed) << c.name;
    EXPECT_EQ(parsed.error().reason, *c.refusal) << c.name;
    EXPECT_EQ(parsed.error().key, c.key) << c.name;
  }
}

}  // namespace
}  // namespace zuvo
