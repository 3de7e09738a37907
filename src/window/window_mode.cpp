/*
 * Gathers what the main window needs from the shared state, the settings database and the
 * environment, creates it, and publishes it in the window state. The display must be open before
 * open_main_window runs, since the GL query and the window depend on it.
 */
#include "window/window_mode.hpp"

#include <gtk/gtk.h>

#include <cstdlib>
#include <string_view>

#include "window/gl_driver.hpp"
#include "window/gtk_dialogs.hpp"
#include "window/gtk_framework_host.hpp"
#include "window/main_window.hpp"
#include "window/window_settings.hpp"

namespace zuvo::window {

namespace {

// An unset variable gives none, but one set to nothing gives an empty string. An empty
// ZUVO_MONITOR is thus a request that selects no monitor.
std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace

bool open_display() { return gtk_init_check(nullptr, nullptr); }

void use_gtk_dialogs(const AppPtr& app) { app->set_dialogs(std::make_shared<GtkDialogs>(app)); }

std::shared_ptr<FrameworkHost> open_main_window(const AppPtr& app, std::shared_ptr<WindowState> window_state,
                                                        const db::SharedDatabase& database, const std::string& origin,
                                                        std::optional<std::filesystem::path> webview_dir,
                                                        std::function<bool(std::string_view)> page_listens) {
  MainWindowOptions options;
  {
    // Held only while the bounds are copied, not during the window's creation below.
    std::lock_guard lock(window_state->bounds_lock);
    options.saved_bounds = window_state->bounds;
  }
  options.page.origin = origin;
  options.page.invoke_key = app->invoke_key();
  options.page.theme = read_theme_setting(database);
  options.page.data_dir = std::move(webview_dir);
  options.page.composite_with_gl = default_display_gl() == GlDriverKind::Hardware;
  // Set before the window is created, because creating it starts the page.
  window_state->page_drawn_on_cpu = !options.page.composite_with_gl;
  options.monitor_request = environment("ZUVO_MONITOR");
  // Only the exact value "1" keeps the window from taking focus; unset, empty or "0" leaves it on.
  options.take_focus = environment("ZUVO_BACKGROUND") != "1";
  options.page_listens = std::move(page_listens);

  auto window = MainWindow::create(app, window_state, options);
  if (double factor = read_startup_zoom(database); factor != 1) window->set_zoom(factor);
  // Until this assignment a posted save dialog finds no window and answers as if cancelled.
  window_state->main_window = window;
  return make_framework_host(window);
}

}  // namespace zuvo::window
