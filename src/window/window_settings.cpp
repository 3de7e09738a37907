#include "window/window_settings.hpp"

#include "db/settings_store.hpp"
#include "window/zoom.hpp"

namespace zuvo::window {

namespace {

// A scope that cannot be read counts as empty, so every default applies.
nlohmann::json read_scope(const db::SharedDatabase& database, std::string_view scope) {
  if (!database) return nlohmann::json::object();
  auto values = settings_read_scope(*database->lock(), scope);
  return values ? std::move(*values) : nlohmann::json::object();
}

}  // namespace

std::optional<WindowBounds> window_bounds_load(const db::SharedDatabase& database) {
  return bounds_from_window_scope(read_scope(database, "window"));
}

Theme read_theme_setting(const db::SharedDatabase& database) {
  return theme_from_user_scope(read_scope(database, "user"));
}

double read_startup_zoom(const db::SharedDatabase& database) {
  return startup_zoom_factor(read_scope(database, "user"));
}

void save_window_bounds(WindowState& window, const db::SharedDatabase& database) {
  std::optional<WindowBounds> bounds;
  {
    std::lock_guard lock(window.bounds_lock);
    bounds = window.bounds;
  }
  // A failed write leaves the previously stored bounds.
  if (bounds && database) (void)settings_write(*database->lock(), "window", "bounds", window_bounds_json(*bounds));
}

}  // namespace zuvo::window
