/*
 * Gathers the start-up facts into one StartupInfo and turns it into JSON. The pending path sits
 * behind a mutex and is emptied by the call that reads it, so building the info changes state, and
 * a repeated call reports no path unless a new one was set in between. The remaining values come
 * from arguments, constants and environment variables.
 */
#include "workspace/startup_info.hpp"

#include <cstdlib>
#include <string_view>

#include "common/utf8.hpp"
#include "workspace/paths.hpp"

namespace zuvo::workspace {

namespace {

// The variable's value when it is exactly one of the two accepted words (case matters).
std::optional<std::string> env_word(const char* name, std::string_view first, std::string_view second) {
  // An unset variable and an unknown word give the same empty answer, so a misspelt setting
  // behaves as if it were absent.
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  std::string_view text(value);
  if (text == first || text == second) return std::string(text);
  return std::nullopt;
}

nlohmann::ordered_json optional_text(const std::optional<std::string>& text) {
  // An absent text becomes null, so the key stays in the object.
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
  out["developer"] = info.developer;
}

void PendingOpenPath::set(std::optional<std::string> path) {
  std::lock_guard lock(lock_);
  path_ = std::move(path);
}

std::optional<std::string> PendingOpenPath::take() {
  std::lock_guard lock(lock_);
  // The exchange matters: moving out of an optional leaves it engaged, and a second take would
  // then return a moved-from string instead of nothing.
  return std::exchange(path_, std::nullopt);
}

StartupInfo app_startup_info(PendingOpenPath& pending, const std::filesystem::path& data_dir,
                             std::optional<std::string> page_renderer) {
  StartupInfo info;
  // The path may hold arbitrary bytes, and the JSON library by default throws when it dumps
  // invalid UTF-8.
  if (auto taken = pending.take()) info.open_path = repair_utf8(*taken);
  info.data_dir = path_text(data_dir);
  info.version = ZUVO_VERSION;
  info.platform = "linux";
  info.terminal_renderer = env_word("ZUVO_TERMINAL_RENDERER", "dom", "webgl");
  // The environment wins: "webgl" there overrides the page, while "WebGL" is not accepted and
  // leaves the choice to page_renderer.
  if (!info.terminal_renderer) info.terminal_renderer = std::move(page_renderer);
  info.untrusted_agents = env_word("ZUVO_UNTRUSTED_AGENTS", "ask", "terminal");
  const char* developer = std::getenv("ZUVO_DEVELOPER");
  // The match is exact, so "true" or "01" leaves it off.
  info.developer = developer != nullptr && std::string_view(developer) == "1";
  return info;
}

}  // namespace zuvo::workspace
