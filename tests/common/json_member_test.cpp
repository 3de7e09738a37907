/*
 * Checks two lookups that answer with a pointer or nullptr, so callers need no type test first:
 * json_member requires an object, and json_string_member also requires the member to be a string.
 */
#include "common/json_member.hpp"

#include <gtest/gtest.h>

namespace zuvo {
namespace {

TEST(JsonMember, FindsMembersOfObjectsOnly) {
  const auto reply = nlohmann::json::parse(R"({"title": "Fix", "number": 7, "user": null})");
  ASSERT_NE(json_member(reply, "title"), nullptr);
  EXPECT_EQ(*json_member(reply, "title"), "Fix");
  ASSERT_NE(json_member(reply, "user"), nullptr);  // a null member is still there
  EXPECT_TRUE(json_member(reply, "user")->is_null());
  EXPECT_EQ(json_member(reply, "missing"), nullptr);
  // The array and the string both contain "title", so an element or a text must not pass for a
  // key.
  for (const char* other : {R"(["title"])", R"("title")", "null", "7"}) {
    EXPECT_EQ(json_member(nlohmann::json::parse(other), "title"), nullptr) << other;
  }
}

TEST(JsonMember, StringMemberRefusesOtherTypes) {
  const auto reply = nlohmann::json::parse(R"({"login": "octo", "id": 7, "name": null, "tags": ["a"]})");
  ASSERT_NE(json_string_member(reply, "login"), nullptr);
  EXPECT_EQ(*json_string_member(reply, "login"), "octo");
  // Null, wrongly typed and absent members all give the same nullptr here.
  for (const char* key : {"id", "name", "tags", "missing"}) EXPECT_EQ(json_string_member(reply, key), nullptr) << key;
  EXPECT_EQ(json_string_member(nlohmann::json::array({"login"}), "login"), nullptr);
}

}  // namespace
}  // namespace zuvo
