#include "window/window_bounds.hpp"

#include <gtest/gtest.h>

namespace zuvo::window {
namespace {

TEST(WindowBounds, ParsesTheStoredFormsAndRefusesEverythingElse) {
  struct Case {
    const char* json;
    std::optional<WindowBounds> expected;
  };
  const Case cases[] = {
      {R"({"x":10,"y":-20,"width":1280,"height":800,"maximized":false})", WindowBounds{10, -20, 1280, 800, false}},
      {R"({"maximized":true,"height":1,"width":2,"y":3,"x":4,"extra":"ignored"})", WindowBounds{4, 3, 2, 1, true}},
      {R"([-5,6,700,500,true])", WindowBounds{-5, 6, 700, 500, true}},
      {R"({"x":-2147483648,"y":2147483647,"width":4294967295,"height":0,"maximized":false})",
       WindowBounds{INT32_MIN, INT32_MAX, UINT32_MAX, 0, false}},
      // Anything else is no stored bounds.
      {R"({"x":10,"y":20,"width":1280,"height":800})", std::nullopt},               // a key missing
      {R"({"x":10,"y":20,"width":-1,"height":800,"maximized":false})", std::nullopt},  // width below u32
      {R"({"x":2147483648,"y":0,"width":1,"height":1,"maximized":false})", std::nullopt},  // x beyond i32
      {R"({"x":1,"y":0,"width":4294967296,"height":1,"maximized":false})", std::nullopt},  // beyond u32
      {R"({"x":1.5,"y":0,"width":1,"height":1,"maximized":false})", std::nullopt},     // a fraction
      {R"({"x":"1","y":0,"width":1,"height":1,"maximized":false})", std::nullopt},     // a string
      {R"({"x":1,"y":0,"width":1,"height":1,"maximized":1})", std::nullopt},           // not a boolean
      {R"({"x":1,"y":0,"width":1,"height":1,"maximized":null})", std::nullopt},
      {R"([1,2,3,4])", std::nullopt},
      {R"([1,2,3,4,false,6])", std::nullopt},
      {R"([1,2,3,4,"false"])", std::nullopt},
      {R"(null)", std::nullopt},
      {R"("bounds")", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_window_bounds(nlohmann::json::parse(c.json)), c.expected) << c.json;
  }

  // What is saved reads back the same, and has exactly the five keys.
  WindowBounds bounds{-1920, 40, 1600, 1000, true};
  auto saved = window_bounds_json(bounds);
  EXPECT_EQ(saved.size(), 5u);
  EXPECT_EQ(parse_window_bounds(nlohmann::json::parse(saved.dump())), bounds);

  EXPECT_EQ(bounds_from_window_scope(nlohmann::json{{"bounds", saved}}), bounds);
  EXPECT_EQ(bounds_from_window_scope(nlohmann::json::object()), std::nullopt);
  EXPECT_EQ(bounds_from_window_scope(nlohmann::json{{"bounds", "garbage"}}), std::nullopt);
}

}  // namespace
}  // namespace zuvo::window
