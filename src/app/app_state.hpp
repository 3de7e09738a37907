// AppState: everything the back end keeps alive while the program runs. Built once by the setup
// sequence and registered on the application handle; every field carries its own synchronisation.
// Subsystems add their members here as they land.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "agents/detect_info.hpp"
#include "app/hotkey_chord.hpp"
#include "app/set_once.hpp"
#include "app/sqlite.hpp"
#include "background/background_state.hpp"
#include "commands/command_error.hpp"
#include "window/window_bounds.hpp"
#include "filesystem/watcher_slot.hpp"
#include "media/media_registry.hpp"
#include "terminals/registry.hpp"
#include "stats/system_monitor.hpp"

namespace zuvo {

namespace window {
class MainWindow;
}
namespace agents {
class HooksReceiver;
}

enum class WorkspaceTrust { Trusted, Restricted, Undecided };

struct AppState {
  db::SharedDatabase db;
  std::filesystem::path data_dir;

  mutable std::shared_mutex workspace_roots_lock;
  std::optional<std::vector<std::filesystem::path>> workspace_roots_value;

  // One counter for terminals and headless sessions: numbers start at 1 and never collide.
  std::atomic<std::uint32_t> last_session_id{0};
  std::atomic<std::uint32_t> last_lsp_id{0};

  // The terminal sessions of this run; shared with each session's waiter thread.
  std::shared_ptr<terminals::TerminalRegistry> terminals = std::make_shared<terminals::TerminalRegistry>();

  std::mutex open_path_lock;
  std::optional<std::string> open_path;

  std::mutex window_bounds_lock;
  std::optional<window::WindowBounds> window_bounds;
  // The main window, made after setup in window mode; used on the main thread only. Empty headless.
  std::shared_ptr<window::MainWindow> main_window;
  background::BackgroundState background;

  // Process statistics: one sample at setup, refreshed in place by every system_stats.
  stats::StatsState stats;

  // The dictation hotkey chord in force; written by the settings commands, read by dictation.
  std::atomic<HotkeyChord> hotkey_chord{HotkeyChord::CtrlShiftWin};
  // The file watcher of the open workspace (see WatcherSlot for the lock order with the roots).
  filesystem::WatcherSlot watcher_slot;
  // Files registered for the media server, and the server's port once it runs.
  media::MediaRegistry media;

  SetOnce<std::uint16_t> hooks_port;
  // Serves agents' hook calls until the program ends; empty when it could not start.
  std::shared_ptr<agents::HooksReceiver> hooks_receiver;
  // The last agent detection; launches read an agent's flag check from it.
  agents::AgentsCache agents_cache;
  SetOnce<std::uint16_t> browser_tools_port;

  std::optional<std::vector<std::filesystem::path>> workspace_roots() const;
  Result<std::vector<std::filesystem::path>> require_workspace() const;
  // The open workspace's combined trust; undecided without a workspace or when a lookup fails.
  WorkspaceTrust workspace_trust() const;
  std::uint32_t next_session_id() { return ++last_session_id; }
};

}  // namespace zuvo
