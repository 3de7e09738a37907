// The window's settings in the database: the saved bounds (scope "window", key "bounds"), the
// start-up theme and zoom (scope "user"). Reads that fail count as no value; writes that fail are
// ignored, as the previous stored value then stays.
#pragma once

#include <optional>

#include "window/theme.hpp"
#include "window/window_bounds.hpp"

namespace zuvo {
struct AppState;
}

namespace zuvo::window {

std::optional<WindowBounds> window_bounds_load(AppState& state);
Theme read_theme_setting(AppState& state);
double read_startup_zoom(AppState& state);
// Writes the remembered bounds, when there are any.
void save_window_bounds(AppState& state);

}  // namespace zuvo::window
