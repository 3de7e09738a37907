// The parameters of a pane's PNG screenshot: the view's size in CSS pixels from the top-left
// corner, drawn back at device pixels.
#pragma once

#include <nlohmann/json.hpp>

namespace zuvo::browser {

// `width` and `height` in device pixels; a scale or zoom that is not a finite number above zero
// counts as 1. Clip values that are not finite are written as null.
nlohmann::json capture_params(double width, double height, double scale, double zoom);

}  // namespace zuvo::browser
