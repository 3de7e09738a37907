#include "app/app_state.hpp"
#include "app/startup.hpp"
#include "terminals/process_tree.hpp"
#include "terminals/shutdown_kill.hpp"

namespace zuvo {

// The orderly exit after the main loop ended; every step's failure is ignored and the next runs.
void on_exit(const AppPtr& app) {
  auto state = app->state();
  if (!state) return;

  // Terminals: descendants recorded, then every program and its process session killed.
  auto terminal_survivors = terminals::kill_all_terminals(*state->terminals);

  // Recorded descendants of the terminals that outlived them.
  terminals::kill_survivors(terminal_survivors);
}

}  // namespace zuvo
