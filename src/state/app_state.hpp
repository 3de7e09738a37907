// AppState: everything the back end keeps alive while the program runs, one slice per subsystem,
// and the engines that work on them. Built once by the setup sequence and registered on the
// application handle; every slice carries its own synchronisation. Subsystems never see the whole:
// the commands layer hands each entry point the slices it takes (the context builders below).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "agents/chat_registry.hpp"
#include "agents/detect_info.hpp"
#include "agents/launch_context.hpp"
#include "background/background_mode.hpp"
#include "background/background_state.hpp"
#include "browser/browser_panes.hpp"
#include "browser_tools/agent_control.hpp"
#include "common/set_once.hpp"
#include "composer/delivery.hpp"
#include "db/audit_writer.hpp"
#include "db/sqlite.hpp"
#include "filesystem/watcher_slot.hpp"
#include "extensions/service.hpp"
#include "exthost/host_process.hpp"
#include "github/sign_in_state.hpp"
#include "kestrix/composer_loop.hpp"
#include "kestrix/kestrix_ops.hpp"
#include "lsp/registry.hpp"
#include "media/media_registry.hpp"
#include "plugins/plugin_folders.hpp"
#include "runtime/app_handle.hpp"
#include "runtime/hotkey_chord.hpp"
#include "stats/system_monitor.hpp"
#include "terminals/registry.hpp"
#include "tools/tool_manager.hpp"
#include "update/update_loop.hpp"
#include "update/update_slice.hpp"
#include "vantor/mission_engine.hpp"
#include "window/window_state.hpp"
#include "workspace/startup_info.hpp"
#include "workspace/workspace_state.hpp"

namespace zuvo {

namespace agents {
class HooksReceiver;
}
namespace dictation {
class DictationEngine;
class DictationHotkey;
}
namespace voice {
class VoiceHub;
class VoiceReceiver;
}
namespace browser_tools {
class BrowserEndpoint;
}

struct AppState {
  db::SharedDatabase db;
  // Audit rows of frequent operations (tool calls), written in batches off their answer; made with
  // the database, stopped at exit after the tool servers.
  AuditWriterPtr audit;
  std::filesystem::path data_dir;

  workspace::WorkspaceState workspace;
  workspace::PendingOpenPath open_path;

  // One counter for terminals and headless sessions: numbers start at 1 and never collide.
  std::atomic<std::uint32_t> last_session_id{0};
  std::atomic<std::uint32_t> last_lsp_id{0};

  // The terminal sessions of this run; shared with each session's waiter thread.
  std::shared_ptr<terminals::TerminalRegistry> terminals = std::make_shared<terminals::TerminalRegistry>();

  window::WindowState window;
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
  // The headless agent sessions of this run; their numbers come from `last_session_id` too.
  std::shared_ptr<agents::ChatRegistry> chats = std::make_shared<agents::ChatRegistry>();
  // GitHub's device sign-in between its start and its wait.
  github::SignInState github_sign_in;
  // The composer's live pane table and the KESTRIX runs; shared with the composer's loop.
  std::shared_ptr<composer::ComposerPanes> composer_panes = std::make_shared<composer::ComposerPanes>();
  std::shared_ptr<kestrix::KestrixRuns> kestrix_runs = std::make_shared<kestrix::KestrixRuns>();
  // Delivery and the KESTRIX watch on their tick; started by setup, stopped at exit.
  kestrix::ComposerLoop composer_loop;
  // The tool servers of this run: their live state, pending approvals and the pages' sink.
  tools::ToolManagerPtr tools = tools::ToolManager::create();
  // The Browser panes and their Chromium processes; made at setup.
  std::shared_ptr<browser::BrowserPanes> browser;
  // Agents' use of the browser: their registrations, pane requests and call locks.
  std::shared_ptr<browser_tools::AgentBrowserControl> agent_browser =
      std::make_shared<browser_tools::AgentBrowserControl>();
  // Serves agents' browser tool calls until the program ends; empty when it did not start.
  std::shared_ptr<browser_tools::BrowserEndpoint> browser_endpoint;
  // The mission engine: its agents, threads at work, inbox and pass thread; shared with its threads.
  // Started by setup with the application's host (which holds this state) and stopped at exit.
  std::shared_ptr<vantor::MissionEngine> missions = std::make_shared<vantor::MissionEngine>();
  // The plugins and skills folders, fixed by setup; neither is created until it is first needed.
  std::shared_ptr<const plugins::PluginFolders> plugin_folders = std::make_shared<const plugins::PluginFolders>();

  // The dictation engine, built by setup with its microphone worker; empty until then.
  std::shared_ptr<dictation::DictationEngine> dictation;
  // Whether the dictation chord has a keyboard hook on this display.
  std::atomic<bool> dictation_hotkey_available{false};
  // The chord's hook and keys threads; empty with ZUVO_NO_HOTKEY.
  std::shared_ptr<dictation::DictationHotkey> dictation_hotkey;
  // Voice commands of other programs: the launch's token and the waiting utterances, the receiver
  // (empty when it did not start) and its discovery file once written.
  std::shared_ptr<voice::VoiceHub> voice;
  std::shared_ptr<voice::VoiceReceiver> voice_receiver;
  struct VoiceDiscovery {
    std::mutex mutex;
    std::optional<std::filesystem::path> path;
  } voice_discovery;
  // The extension marketplace: its folder, registry address, icon cache and install lock.
  std::shared_ptr<extensions::ExtensionService> extensions = std::make_shared<extensions::ExtensionService>();
  // The program's own update: status, pending release and the one-check guard; configured by setup.
  update::UpdateSlice updates;
  // The automatic check; started by setup, stopped at exit.
  update::UpdateLoop update_loop;
  // The running language servers; numbered from `last_lsp_id`, stopped at exit.
  std::shared_ptr<lsp::LspRegistry> language_servers = std::make_shared<lsp::LspRegistry>();
  // The extension host: its one running host, the generations, and the web-view pages.
  std::shared_ptr<exthost::ExtHostState> exthost = std::make_shared<exthost::ExtHostState>();

  std::uint32_t next_session_id() { return ++last_session_id; }
  std::uint32_t next_chat_id() { return next_session_id(); }
};

// A slice that shares the whole state's lifetime.
template <typename Slice>
std::shared_ptr<Slice> state_slice(const std::shared_ptr<AppState>& state, Slice AppState::*member) {
  return std::shared_ptr<Slice>(state, &(state.get()->*member));
}

inline agents::LaunchContext launch_context(AppState& state) {
  return {state.db,          state.data_dir,         state.workspace,      state.agents_cache,
          state.hooks_port.get(), state.terminals, state.last_session_id, state.agent_browser};
}

inline browser_tools::BrowserToolsContext browser_tools_context(const AppPtr& app, AppState& state) {
  return {app, state.agent_browser, state.browser, state.db};
}

inline composer::DeliveryContext delivery_context(AppState& state) {
  return {*state.composer_panes, *state.db, *state.terminals};
}

inline kestrix::KestrixContext kestrix_context(AppState& state) {
  return {state.kestrix_runs, state.db, state.terminals};
}

inline background::BackgroundContext background_context(const AppPtr& app, const std::shared_ptr<AppState>& state) {
  std::weak_ptr<agents::ChatRegistry> chats = state->chats;
  auto running_chats = [chats]() -> std::size_t {
    auto registry = chats.lock();
    if (!registry) return 0;
    auto sessions = agents::chat_sessions_list(*registry);
    return static_cast<std::size_t>(std::ranges::count_if(sessions, [](const auto& s) { return s.running; }));
  };
  return {app,           state_slice(state, &AppState::background), state_slice(state, &AppState::window),
          state->terminals, state->db, std::move(running_chats)};
}

}  // namespace zuvo
