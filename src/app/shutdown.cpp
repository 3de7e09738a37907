#include "app/app_state.hpp"
#include "app/instance.hpp"
#include "app/startup.hpp"
#include "app/startup_repair.hpp"
#include "stats/stats.hpp"

namespace zuvo {

// The orderly exit after the main loop ended; every step's failure is ignored and the next runs.
void on_exit(const AppPtr& app) {
  auto state = app->state();
  if (!state) return;

  // 2. Second starts from now on are told "closing"; instance.json goes when it is ours.
  instance_release(state->data_dir);

  filesystem::watcher_stop(*state);

  // 3, 4. Every descendant of the running terminals, recorded before any of them is killed.
  std::vector<pid_t> terminal_pids;  // the running terminals' pids (terminal_infos) go here
  auto descendants = stats::stats_collect_descendants(state->stats, terminal_pids);

  // 7. Descendants that outlived their terminals and the headless sessions.
  stats::stats_kill_survivors(state->stats, descendants);

  // 8. Runs still open end with "app closed".
  if (state->db) (void)close_open_agent_runs(*state->db->lock());
}

}  // namespace zuvo
