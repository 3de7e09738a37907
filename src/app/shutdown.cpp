#include "app/app_state.hpp"
#include "app/instance.hpp"
#include "app/startup.hpp"

namespace zuvo {

// The orderly exit after the main loop ended; every step's failure is ignored and the next runs.
void on_exit(const AppPtr& app) {
  auto state = app->state();
  if (!state) return;

  // 2. Second starts from now on are told "closing"; instance.json goes when it is ours.
  instance_release(state->data_dir);
}

}  // namespace zuvo
