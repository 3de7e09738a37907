// What the front end asks for first: the path handed over at start (once), the data folder, the
// version and platform, and the start-up switches from the environment.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <mutex>

namespace zuvo::workspace {

struct StartupInfo {
  std::optional<std::string> open_path;
  std::string data_dir;
  std::string version;
  std::string platform;
  std::optional<std::string> terminal_renderer;
  std::optional<std::string> untrusted_agents;
  // ZUVO_DEVELOPER is "1": the commands that exist to try the program's own failure paths are
  // offered. A user's palette does not carry them.
  bool developer = false;
};

void to_json(nlohmann::ordered_json& out, const StartupInfo& info);

// The path handed over at start (an argument, ZUVO_OPEN_PATH or a second start's hand-off), kept
// until the front end takes it.
class PendingOpenPath {
 public:
  void set(std::optional<std::string> path);
  std::optional<std::string> take();

 private:
  std::mutex lock_;
  std::optional<std::string> path_;
};

// Takes the pending open path, so only the first call of a run sees it. `page_renderer` is the
// terminal renderer the page's surroundings call for when the environment names none.
StartupInfo app_startup_info(PendingOpenPath& pending, const std::filesystem::path& data_dir,
                             std::optional<std::string> page_renderer);

}  // namespace zuvo::workspace
