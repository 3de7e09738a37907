#include "state/app_state.hpp"
#include "app/dictation_start.hpp"
#include "app/instance.hpp"
#include "app/voice_start.hpp"
#include "app/startup.hpp"
#include "app/startup_repair.hpp"
#include "exthost/host_process.hpp"
#include "lsp/registry.hpp"
#include "terminals/process_tree.hpp"
#include "terminals/shutdown_kill.hpp"
#include "tools/lifecycle.hpp"
#include "window/window_settings.hpp"

namespace zuvo {

// The orderly exit after the main loop ended; every step's failure is ignored and the next runs.
void on_exit(const AppPtr& app) {
  auto state = app->state();
  if (!state) return;

  // The engines first: no pass starts an agent or types into a terminal while they are taken down.
  state->composer_loop.stop();
  state->missions->stop();
  state->update_loop.stop();

  // 2. Second starts from now on are told "closing"; instance.json goes when it is ours.
  instance_release(state->data_dir);

  filesystem::watcher_stop(state->watcher_slot);

  // 3-5. Terminals: descendants recorded, then every program and its process session killed.
  auto terminal_survivors = terminals::kill_all_terminals(*state->terminals);

  // Headless agent sessions: each one's input closed and its session killed.
  agents::chat_sessions_stop_all(*state->chats);

  // Language servers: each one's process tree ended; its output thread reports the exit.
  lsp::lsp_stop_all(*state->language_servers);

  // Tool servers: every connection closed, and each stdio server's session ended before the exit.
  tools::servers_stop_all(state->tools);
  // Their calls' audit rows are in the database before the exit goes on.
  if (state->audit) state->audit->stop();

  // The extension host: its connection closed, 2 s to end, then its process tree killed.
  exthost::exthost_shutdown(*state->exthost, exthost::kExitGrace);

  // 7. Recorded descendants of the terminals that outlived them.
  terminals::kill_survivors(terminal_survivors);

  // 8. Runs still open end with "app closed".
  if (state->db) (void)close_open_agent_runs(*state->db->lock());

  // 12. The main window's remembered bounds.
  window::save_window_bounds(state->window, state->db);

  // The voice discovery file goes; the take is cancelled, then at most 0.5 s for other programs'
  // volume to come back.
  voice_stop(*state);
  dictation_stop(*state);
}

}  // namespace zuvo
