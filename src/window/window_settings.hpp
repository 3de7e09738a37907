// The window's settings in the database: the saved bounds (scope "window", key "bounds"), the
// start-up theme and zoom (scope "user"). Reads that fail count as no value; writes that fail are
// ignored, as the previous stored value then stays.
#pragma once

#include <optional>

#include "db/sqlite.hpp"
#include "window/theme.hpp"
#include "window/window_bounds.hpp"
#include "window/window_state.hpp"

namespace zuvo::window {

// Without a database every default applies.
std::optional<WindowBounds> window_bounds_load(const db::SharedDatabase& database);
Theme read_theme_setting(const db::SharedDatabase& database);
double read_startup_zoom(const db::SharedDatabase& database);
// Writes the remembered bounds, when there are any.
void save_window_bounds(WindowState& window, const db::SharedDatabase& database);

}  // namespace zuvo::window
