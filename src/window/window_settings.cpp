#include "window/window_settings.hpp"

#include "app/app_state.hpp"
#include "app/settings_store.hpp"
#include "window/zoom.hpp"

namespace zuvo::window {

namespace {

// A scope that cannot be read counts as empty, so every default applies.
nlohmann::json read_scope(AppState& state, std::string_view scope) {
  if (!state.db) return nlohmann::json::object();
  auto values = settings_read_scope(*state.db->lock(), scope);
  return values ? std::move(*values) : nlohmann::json::object();
}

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
  // A failed write leaves the previously stored bounds.
  if (bounds && state.db) (void)settings_write(*state.db->lock(), "window", "bounds", window_bounds_json(*bounds));
}

}  // namespace zuvo::window
