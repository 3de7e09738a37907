/*
 * Turns a zoom level into a factor: level 0 gives 1, -3 about 0.58 and 6 about 2.99.
 */
#include "window/zoom.hpp"

#include <algorithm>
#include <cmath>

namespace zuvo::window {

double zoom_factor(double level) {
  // Clamping would let NaN through and turn infinity into the largest zoom.
  if (!std::isfinite(level)) return 1;
  return std::pow(1.2, std::clamp(level, kMinZoomLevel, kMaxZoomLevel));
}

double startup_zoom_factor(const nlohmann::json& user_scope) {
  if (!user_scope.is_object()) return 1;
  auto it = user_scope.find("window.zoomLevel");
  if (it == user_scope.end() || !it->is_number()) return 1;
  return zoom_factor(it->get<double>());
}

}  // namespace zuvo::window
