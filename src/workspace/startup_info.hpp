// What the front end asks for first: the path handed over at start (once), the data folder, the
// version and platform, and two start-up switches from the environment.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/app_state.hpp"

namespace zuvo::workspace {

struct StartupInfo {
  std::optional<std::string> open_path;
  std::string data_dir;
  std::string version;
  std::string platform;
  std::optional<std::string> terminal_renderer;
  std::optional<std::string> untrusted_agents;
};

void to_json(nlohmann::ordered_json& out, const StartupInfo& info);

// Takes the pending open path out of the state, so only the first call of a run sees it.
StartupInfo app_startup_info(AppState& state);

}  // namespace zuvo::workspace
