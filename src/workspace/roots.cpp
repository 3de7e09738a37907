// The open workspace's roots in AppState: copied under the read lock, replaced under the write
// lock, and the accessors built on them.
#include <cstdlib>
#include <mutex>
#include <shared_mutex>

#include "app/app_state.hpp"
#include "workspace/paths.hpp"

namespace zuvo {

std::optional<std::vector<std::filesystem::path>> AppState::workspace_roots() const {
  std::shared_lock lock(workspace_roots_lock);
  return workspace_roots_value;
}

Result<std::vector<std::filesystem::path>> AppState::require_workspace() const {
  auto roots = workspace_roots();
  if (!roots) return fail(CommandError::no_workspace());
  return std::move(*roots);
}

}  // namespace zuvo

namespace zuvo::workspace {

void set_workspace_roots(AppState& state, std::optional<std::vector<std::filesystem::path>> roots) {
  std::unique_lock lock(state.workspace_roots_lock);
  state.workspace_roots_value = std::move(roots);
}

std::optional<std::string> primary_root(const AppState& state) {
  auto roots = state.workspace_roots();
  if (!roots || roots->empty()) return std::nullopt;
  return path_text(roots->front());
}

Result<std::filesystem::path> require_primary_root(const AppState& state) {
  auto roots = state.require_workspace();
  if (!roots) return fail(roots.error());
  if (roots->empty()) return fail(CommandError::no_workspace());
  return roots->front();
}

Result<std::filesystem::path> default_cwd(const AppState& state, const std::optional<std::string>& requested) {
  auto roots = state.workspace_roots();
  if (!roots || roots->empty()) {
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home);
    std::error_code ignored;
    return std::filesystem::temp_directory_path(ignored);
  }
  if (requested) return resolve_in_workspace(*roots, *requested);
  return roots->front();
}

}  // namespace zuvo::workspace
