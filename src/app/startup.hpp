// Start-up: `run` (the main routine), the setup sequence and the orderly exit.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/data_folder.hpp"
#include "runtime/app_handle.hpp"

namespace zuvo {

struct StartArgs {
  std::vector<std::string> args;  // after the program's path
  bool headless = false;
  std::string page_origin;  // the bridge's, for the media server's cross-origin answers
};

// Ends start-up early with an exit code (a hand-off that was taken, a declined database).
struct EarlyExit {
  int code = 0;
};

// What setup leaves for the life of the process besides AppState.
struct SetupResult {
  std::optional<InstanceLock> lock;
};

// The first argument that does not begin with "-"; blank means none. Else ZUVO_OPEN_PATH when set
// and not blank. Returned unchanged.
std::optional<std::string> startup_open_path(const std::vector<std::string>& args);

std::expected<SetupResult, EarlyExit> setup(const AppPtr& app, const StartArgs& start);
void on_exit(const AppPtr& app);
int run(int argc, char** argv);

}  // namespace zuvo
