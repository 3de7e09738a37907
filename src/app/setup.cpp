#include <cstdlib>
#include <iostream>

#include "app/app_state.hpp"
#include "app/database.hpp"
#include "app/settings_store.hpp"
#include "app/startup.hpp"
#include "app/startup_repair.hpp"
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

  // 3. One running copy per data folder.
  auto lock = InstanceLock::try_acquire(data_dir);
  if (!lock) {
    std::cerr << "ZUVOFORGE cannot start: " << lock.error().message() << '\n';
    return std::unexpected(EarlyExit{1});
  }
  if (!*lock) {
    std::cerr << "ZUVOFORGE is already running with the data folder " << data_dir.string() << '\n';
    return std::unexpected(EarlyExit{1});
  }
  result.lock = std::move(*lock);

  // 4. Database: open and migrate, or offer a fresh one.
  auto connection = db_open_at_start(app->dialogs(), data_dir);
  if (!connection) return std::unexpected(connection.error());

  // 5. Repair what the last run left open, before any other thread can use the connection.
  startup_repair(*connection);

  // 8. The application state.
  auto state = std::make_shared<AppState>();
  state->db = std::make_shared<db::Database>(std::move(*connection));
  state->data_dir = data_dir;
  state->open_path = open_path;

  // 10. Window bounds and registration.
  state->window_bounds = window::window_bounds_load(*state);
  app->manage(state);

  // 16. The dictation hotkey chord in force.
  state->hotkey_chord = saved_hotkey_chord(*state->db);
  return result;
}

}  // namespace zuvo
