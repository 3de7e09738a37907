// Page zoom: 1.2 to the power of a level clamped to -3 .. 6.
#pragma once

#include <nlohmann/json.hpp>

namespace zuvo::window {

inline constexpr double kMinZoomLevel = -3;
inline constexpr double kMaxZoomLevel = 6;

// A level that is not finite gives 1.
double zoom_factor(double level);
// The start-up factor from the user setting `window.zoomLevel`; any value that is not a JSON
// number counts as level 0.
double startup_zoom_factor(const nlohmann::json& user_scope);

}  // namespace zuvo::window
