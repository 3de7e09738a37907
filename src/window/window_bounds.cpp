/*
 * Converts window bounds to and from JSON. Both stored shapes end in from_members, which yields a
 * complete record or none, so a caller never sees half-read bounds.
 */
#include "window/window_bounds.hpp"

#include <limits>

namespace zuvo::window {

namespace {

// Reads a JSON integer only if T can hold it: 3000000000 passes as a width but not as an x. A
// number stored as floating point, such as 800.0, is refused rather than rounded.
template <typename T>
std::optional<T> integer(const nlohmann::json& value) {
  if (!value.is_number_integer()) return std::nullopt;
  // Unsigned values need their own branch: one above the int64 maximum would turn negative if read
  // as signed.
  if (value.is_number_unsigned()) {
    auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
    return static_cast<T>(v);
  }
  auto v = value.get<std::int64_t>();
  // For an unsigned T the minimum is 0, so a negative width is refused here instead of wrapping to
  // a huge one.
  if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
      v > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
    return std::nullopt;
  }
  return static_cast<T>(v);
}

std::optional<WindowBounds> from_members(const nlohmann::json& x, const nlohmann::json& y,
                                         const nlohmann::json& width, const nlohmann::json& height,
                                         const nlohmann::json& maximized) {
  auto px = integer<std::int32_t>(x);
  auto py = integer<std::int32_t>(y);
  auto w = integer<std::uint32_t>(width);
  auto h = integer<std::uint32_t>(height);
  // Only type and range are tested; a width or height of 0 passes.
  if (!px || !py || !w || !h || !maximized.is_boolean()) return std::nullopt;
  return WindowBounds{*px, *py, *w, *h, maximized.get<bool>()};
}

}  // namespace

std::optional<WindowBounds> parse_window_bounds(const nlohmann::json& value) {
  if (value.is_array()) {
    if (value.size() != 5) return std::nullopt;
    return from_members(value[0], value[1], value[2], value[3], value[4]);
  }
  if (!value.is_object()) return std::nullopt;
  // Indexing a const object with a key it lacks is undefined, so all five are confirmed first.
  // Extra keys are ignored.
  for (const char* key : {"x", "y", "width", "height", "maximized"}) {
    if (!value.contains(key)) return std::nullopt;
  }
  return from_members(value["x"], value["y"], value["width"], value["height"], value["maximized"]);
}

nlohmann::json window_bounds_json(const WindowBounds& bounds) {
  return {{"x", bounds.x},
          {"y", bounds.y},
          {"width", bounds.width},
          {"height", bounds.height},
          {"maximized", bounds.maximized}};
}

std::optional<WindowBounds> bounds_from_window_scope(const nlohmann::json& scope) {
  if (!scope.is_object() || !scope.contains("bounds")) return std::nullopt;
  return parse_window_bounds(scope["bounds"]);
}

}  // namespace zuvo::window
