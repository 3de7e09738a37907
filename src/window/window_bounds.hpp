// Where the main window last stood in its normal state, in physical pixels: the outer frame's top
// left corner and the inner area's size, plus whether it was maximised.
#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace zuvo::window {

struct WindowBounds {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool maximized = false;

  bool operator==(const WindowBounds&) const = default;
};

// The stored form: an object with the five keys, or an array of the five values in field order.
// A missing member, a wrong type or a number out of range gives none.
std::optional<WindowBounds> parse_window_bounds(const nlohmann::json& value);
// The object {"x","y","width","height","maximized"}.
nlohmann::json window_bounds_json(const WindowBounds& bounds);

// The saved bounds within the settings of scope "window" (key "bounds").
std::optional<WindowBounds> bounds_from_window_scope(const nlohmann::json& scope);

}  // namespace zuvo::window
