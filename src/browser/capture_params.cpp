/*
 * Turns a view's device-pixel size into a PNG capture request, replacing unusable scale and zoom
 * values before any division.
 */
#include "browser/capture_params.hpp"

#include <cmath>

namespace zuvo::browser {

namespace {

double positive_or_one(double value) { return std::isfinite(value) && value > 0 ? value : 1.0; }

nlohmann::json finite_or_null(double value) { return std::isfinite(value) ? nlohmann::json(value) : nlohmann::json(); }

}  // namespace

nlohmann::json capture_params(double width, double height, double scale, double zoom) {
  scale = positive_or_one(scale);
  zoom = positive_or_one(zoom);
  // A 1600 by 1200 view at scale 2 and zoom 1.25 gives a clip of 800 by 600 with scale 1 / 2.5 =
  // 0.4.
  return {{"format", "png"},
          {"clip",
           {{"x", 0.0},
            {"y", 0.0},
            {"width", finite_or_null(width / scale)},
            {"height", finite_or_null(height / scale)},
            {"scale", finite_or_null(1.0 / (scale * zoom))}}},
          {"fromSurface", true},
          {"captureBeyondViewport", false}};
}

}  // namespace zuvo::browser
