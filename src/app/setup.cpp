#include <cstdlib>
#include <iostream>

#include <unistd.h>

#include "agents/hooks_receiver.hpp"
#include "state/app_state.hpp"
#include "app/browser_tools_start.hpp"
#include "browser_tools/page_driver.hpp"
#include "app/database_start.hpp"
#include "app/dictation_start.hpp"
#include "app/voice_start.hpp"
#include "app/instance.hpp"
#include "app/startup.hpp"
#include "app/startup_repair.hpp"
#include "plugins/install.hpp"
#include "extensions/leftovers.hpp"
#include "chat_files/add_dir_args.hpp"
#include "chat_files/store.hpp"
#include "db/database.hpp"
#include "db/settings_store.hpp"
#include "runtime/coalesced_event.hpp"
#include "state/mission_host_app.hpp"
#include "terminals/hook_state.hpp"
#include "update/release_swap.hpp"
#include "update/updater_config.hpp"
#include "window/window_settings.hpp"

namespace zuvo {

namespace {

bool blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
}

HotkeyChord saved_hotkey_chord(db::Database& database) {
  auto scope = settings_read_scope(*database.lock(), "user");
  if (!scope) return hotkey_chord_from_setting(nullptr);
  auto chord = scope->find(kHotkeySettingKey);
  return hotkey_chord_from_setting(chord == scope->end() ? nullptr : &*chord);
}

// An engine's news as an event to the pages; the handle is held weakly, so an engine never keeps it
// alive.
std::function<void(const std::string&)> emitter(const AppPtr& app, std::string event) {
  return [weak = std::weak_ptr<App>(app), event = std::move(event)](const std::string& target) {
    if (auto handle = weak.lock()) handle->emit(event, target);
  };
}

// How long the session list's changes gather before the pages hear of them.
constexpr std::chrono::milliseconds kSessionsEventWindow{100};

// Waiting for a copy that answered "closing" (or not at all) to let go of the data folder.
constexpr int kLockWaitMs = 5000;

// The page driver that carries out agents' browser tool calls on their Browser panes.
browser_tools::PageDriver agent_page_driver() { return browser_tools::run_browser_tool; }

// Takes the data folder's lock. When another copy holds it, that copy gets the path to open; a copy
// that takes it over ends this start with 0, otherwise the lock is waited for a few seconds (the
// other copy may be closing) and a start that still cannot have it ends with 1. A start without the
// lock never touches the database.
std::expected<InstanceLock, EarlyExit> take_data_folder(const std::filesystem::path& data_dir,
                                                        const std::optional<std::string>& open_path) {
  auto cannot_start = [](const CommandError& error) {
    std::cerr << "ZUVOFORGE cannot start: " << error.message() << '\n';
    return std::unexpected(EarlyExit{1});
  };
  auto lock = InstanceLock::try_acquire(data_dir);
  if (!lock) return cannot_start(lock.error());
  if (*lock) return std::move(**lock);  // a first start; a stale instance.json is replaced later

  auto running = instance_read(data_dir);
  if (running && running->pid != static_cast<std::uint32_t>(::getpid()) && instance_knock(*running, open_path)) {
    return std::unexpected(EarlyExit{0});
  }
  lock = InstanceLock::acquire_within(data_dir, kLockWaitMs);
  if (!lock) return cannot_start(lock.error());
  if (*lock) return std::move(**lock);
  std::cerr << "ZUVOFORGE is already running with the data folder " << data_dir.string()
            << " and did not take this start over; close it and start again\n";
  return std::unexpected(EarlyExit{1});
}

}  // namespace

std::optional<std::string> startup_open_path(const std::vector<std::string>& args) {
  for (const auto& arg : args) {
    if (arg.starts_with("-")) continue;
    if (blank(arg)) return std::nullopt;
    return arg;
  }
  const char* env = std::getenv("ZUVO_OPEN_PATH");
  if (env && !blank(env)) return std::string(env);
  return std::nullopt;
}

std::expected<SetupResult, EarlyExit> setup(const AppPtr& app, const StartArgs& start) {
  SetupResult result;

  // 1. Data folder.
  auto folder = choose_data_folder();
  if (!folder) {
    std::cerr << "ZUVOFORGE cannot start: " << folder.error().message() << '\n';
    return std::unexpected(EarlyExit{1});
  }
  const auto& data_dir = folder->path;

  // 2. Path to open.
  auto open_path = startup_open_path(start.args);

  // 3. One running copy per data folder: the lock decides, the hand-off carries the path over.
  auto lock = take_data_folder(data_dir, open_path);
  if (!lock) return std::unexpected(lock.error());
  result.lock = std::move(*lock);

  // 4. Database: open and migrate, or offer a fresh one.
  auto connection = db_open_at_start(app->dialogs(), data_dir);
  if (!connection) return std::unexpected(connection.error());

  // 5. Repair what the last run left open, before any other thread can use the connection.
  startup_repair(*connection);

  // 6. Second-start listener.
  instance_listen(app, data_dir);

  // 8. The application state.
  auto state = std::make_shared<AppState>();
  state->db = std::make_shared<db::Database>(std::move(*connection));
  state->audit = std::make_shared<AuditWriter>(state->db);
  state->data_dir = data_dir;
  state->plugin_folders = std::make_shared<const plugins::PluginFolders>(plugins::PluginFolders::in_data_folder(data_dir));
  // Before any command can start an install: what a crashed install left is put right.
  plugins::clean_plugin_leftovers(state->plugin_folders->plugins_dir);
  extensions::init_extension_service(*state->extensions, data_dir);
  extensions::clean_install_leftovers(state->extensions->extensions_dir);
  state->open_path.set(open_path);
  state->media.page_origin = start.page_origin;
  {
    // 8.7. The first sample of the process statistics.
    std::lock_guard stats_lock(state->stats.mutex);
    state->stats.monitor.refresh_all();
  }

  // The update flow; a copy without an endpoint, a key and a release layout stays off "build". The
  // release before the running one stays for a rollback; older ones go.
  auto updater = update::updater_config();
  if (updater) update::prune_old_releases(updater->layout);
  state->updates.configure(std::move(updater),
                           [weak = std::weak_ptr<App>(app)](const nlohmann::ordered_json& status) {
                             if (auto handle = weak.lock()) handle->emit("update-changed", status);
                           });

  // 10. Window bounds and registration.
  state->window.bounds = window::window_bounds_load(state->db);
  app->manage(state);
  // Tool servers tell the pages through the handle; held weakly so the state never keeps it alive.
  state->tools->set_sink([weak = std::weak_ptr<App>(app)](std::string_view event, const nlohmann::json& payload) {
    if (auto handle = weak.lock()) handle->emit(event, payload);
  });

  // The session list: one "sessions-changed" for each burst of starts, ends, removals, state changes
  // and activity after quiet, of terminals and headless sessions alike.
  auto sessions_changed = CoalescedEvent::create(app, "sessions-changed", kSessionsEventWindow);
  state->terminals->listed.set([sessions_changed] { sessions_changed->notify(); });
  state->chats->listed->set([sessions_changed] { sessions_changed->notify(); });

  // 11. The receiver of agents' hook calls; the program runs on without it.
  if (auto receiver = agents::hooks_receiver_start(data_dir, terminals::make_hook_sink(app, state->terminals))) {
    state->hooks_receiver = std::move(*receiver);
    state->hooks_port.set(state->hooks_receiver->port());
  } else {
    std::cerr << "the receiver of agents' hooks did not start: " << receiver.error() << '\n';
  }

  // 12. Chat files older than 30 days go, on a thread of their own that nobody waits for.
  chat_files::chat_files_prune_start(chat_files::chat_file_store_dir(data_dir));
  // 13. The engines: the composer's delivery with the KESTRIX watch, and the mission engine.
  if (auto started = state->composer_loop.start(state->composer_panes, kestrix_context(*state),
                                                emitter(app, "composer-changed"));
      !started) {
    std::cerr << "the composer's delivery thread did not start: " << started.error().message() << '\n';
  }
  if (auto started = state->missions->start(make_app_mission_host(app), emitter(app, "vantor-changed")); !started) {
    std::cerr << "the mission engine's thread did not start: " << started.error().message() << '\n';
  }
  // The Browser panes; Chromium starts with the first pane.
  state->browser = std::make_shared<browser::BrowserPanes>(browser::BrowserConfig{
      .data_dir = data_dir,
      .downloads = browser::download_folder(data_dir, std::getenv("ZUVO_DATA_DIR") != nullptr),
      .no_sandbox = ::geteuid() == 0,
      .emit = [weak = std::weak_ptr(app)](std::string_view event, const nlohmann::json& payload) {
        if (auto owner = weak.lock()) owner->emit(event, payload);
      }});

  // The browser tools for agents, after the panes they drive.
  browser_tools_start(app, *state, agent_page_driver());

  // The receiver of voice commands, then dictation: its engine, log and host.
  voice_start(app, *state);
  dictation_start(app, *state);
  // 13. The automatic update check.
  if (auto started = state->update_loop.start(state_slice(state, &AppState::updates), state->db); !started) {
    std::cerr << "the update thread did not start: " << started.error().message() << '\n';
  }

  // 16. The dictation hotkey chord in force.
  state->hotkey_chord = saved_hotkey_chord(*state->db);
  dictation_hotkey_start(*state);
  return result;
}

}  // namespace zuvo
