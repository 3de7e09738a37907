#include "app/app_state.hpp"
#include "app/startup.hpp"
#include "window/window_settings.hpp"

namespace zuvo {

// The orderly exit after the main loop ended; every step's failure is ignored and the next runs.
void on_exit(const AppPtr& app) {
  auto state = app->state();
  if (!state) return;

  // 12. The main window's remembered bounds.
  window::save_window_bounds(*state);
}

}  // namespace zuvo
