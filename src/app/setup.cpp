#include <cstdlib>
#include <iostream>

#include "app/app_state.hpp"
#include "app/startup.hpp"

namespace zuvo {

namespace {

bool blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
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

  // 8. The application state.
  auto state = std::make_shared<AppState>();
  state->data_dir = data_dir;
  state->open_path = open_path;

  // 10. Registration.
  app->manage(state);
  return result;
}

}  // namespace zuvo
