#include "app/app_state.hpp"
#include "app/startup.hpp"
#include "app/startup_repair.hpp"
#include "window/window_settings.hpp"

namespace zuvo {

// The orderly exit after the main loop ended; every step's failure is ignored and the next runs.
void on_exit(const AppPtr& app) {
  auto state = app->state();
  if (!state) return;
  filesystem::watcher_stop(*state);

  // 8. Runs still open end with "app closed".
  if (state->db) (void)close_open_agent_runs(*state->db->lock());

  // 12. The main window's remembered bounds.
  window::save_window_bounds(*state);
}

}  // namespace zuvo
