#include "window/window_settings.hpp"

#include "app/app_state.hpp"
#include "window/zoom.hpp"

namespace zuvo::window {

namespace {

// The settings store joins here; until then every scope reads empty and nothing is written.
nlohmann::json read_scope(AppState&, std::string_view) { return nlohmann::json::object(); }
void write_setting(AppState&, std::string_view, std::string_view, const nlohmann::json&) {}

}  // namespace

std::optional<WindowBounds> window_bounds_load(AppState& state) {
  return bounds_from_window_scope(read_scope(state, "window"));
}

Theme read_theme_setting(AppState& state) { return theme_from_user_scope(read_scope(state, "user")); }

double read_startup_zoom(AppState& state) { return startup_zoom_factor(read_scope(state, "user")); }

void save_window_bounds(AppState& state) {
  std::optional<WindowBounds> bounds;
  {
    std::lock_guard lock(state.window_bounds_lock);
    bounds = state.window_bounds;
  }
  if (bounds) write_setting(state, "window", "bounds", window_bounds_json(*bounds));
}

}  // namespace zuvo::window
