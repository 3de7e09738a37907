#include "workspace/startup_info.hpp"

#include <cstdlib>

#include "filesystem/utf8.hpp"
#include "workspace/paths.hpp"

namespace zuvo::workspace {

namespace {

// The variable's value when it is exactly one of the two accepted words (case matters).
std::optional<std::string> env_word(const char* name, std::string_view first, std::string_view second) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  std::string_view text(value);
  if (text == first || text == second) return std::string(text);
  return std::nullopt;
}

nlohmann::ordered_json optional_text(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const StartupInfo& info) {
  out = nlohmann::ordered_json::object();
  out["openPath"] = optional_text(info.open_path);
  out["dataDir"] = info.data_dir;
  out["version"] = info.version;
  out["platform"] = info.platform;
  out["terminalRenderer"] = optional_text(info.terminal_renderer);
  out["untrustedAgents"] = optional_text(info.untrusted_agents);
}

StartupInfo app_startup_info(AppState& state) {
  std::lock_guard lock(state.open_path_lock);
  StartupInfo info;
  if (auto taken = std::exchange(state.open_path, std::nullopt)) info.open_path = filesystem::repair_utf8(*taken);
  info.data_dir = path_text(state.data_dir);
  info.version = ZUVO_VERSION;
  info.platform = "linux";
  info.terminal_renderer = env_word("ZUVO_TERMINAL_RENDERER", "dom", "webgl");
  info.untrusted_agents = env_word("ZUVO_UNTRUSTED_AGENTS", "ask", "terminal");
  return info;
}

}  // namespace zuvo::workspace
