#include "app/app_state.hpp"
#include "app/startup.hpp"
#include "app/startup_repair.hpp"

namespace zuvo {

// The orderly exit after the main loop ended; every step's failure is ignored and the next runs.
void on_exit(const AppPtr& app) {
  auto state = app->state();
  if (!state) return;
  filesystem::watcher_stop(*state);

  // 8. Runs still open end with "app closed".
  if (state->db) (void)close_open_agent_runs(*state->db->lock());
}

}  // namespace zuvo
