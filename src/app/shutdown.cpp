#include "app/app_state.hpp"
#include "app/startup.hpp"

namespace zuvo {

// The orderly exit after the main loop ended; every step's failure is ignored and the next runs.
void on_exit(const AppPtr& app) {
  auto state = app->state();
  if (!state) return;
  filesystem::watcher_stop(*state);
}

}  // namespace zuvo
