#include "agents/program_search.hpp"

#include <cstdlib>
#include <string>

#include "platform/program_lookup.hpp"

namespace zuvo::agents {

namespace {

std::optional<std::string> env_value(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::optional<std::filesystem::path> home_folder() {
  auto home = env_value("HOME");
  // An empty value would make every "~/..." relative to wherever the program happens to run.
  if (!home || home->empty()) return std::nullopt;
  return std::filesystem::path(*home);
}

std::vector<std::filesystem::path> agent_search_dirs() {
  std::vector<std::filesystem::path> dirs;
  if (auto path = env_value("PATH")) dirs = platform::path_folders(*path);
  auto home = home_folder();
  bool have_home = home.has_value();
  if (have_home) {
    for (const char* folder : {".local/bin", ".cargo/bin", ".bun/bin"}) dirs.push_back(*home / folder);
  }
  // npm reads its settings from the environment in either case.
  for (const char* name : {"npm_config_prefix", "NPM_CONFIG_PREFIX"}) {
    auto prefix = env_value(name);
    if (prefix && !prefix->empty()) {
      dirs.push_back(std::filesystem::path(*prefix) / "bin");
      break;
    }
  }
  if (have_home) {
    for (const char* folder : {".npm-global/bin", ".opencode/bin", ".claude/local"}) dirs.push_back(*home / folder);
  }
  dirs.emplace_back("/usr/local/bin");
  return dirs;
}

std::optional<std::filesystem::path> find_agent_program(const AgentCatalogueEntry& entry,
                                                        const std::vector<std::filesystem::path>& dirs) {
  for (auto name : entry.binaries) {
    if (auto found = platform::find_program_in(name, dirs)) return found;
  }
  return std::nullopt;
}

}  // namespace zuvo::agents
