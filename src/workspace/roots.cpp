// The roots of the open workspace and the accessors built on them.
#include <cstdlib>
#include <mutex>

#include "workspace/paths.hpp"
#include "workspace/workspace_state.hpp"

namespace zuvo::workspace {

// Hands out a copy, so the lock is held just while copying and a later set_roots cannot change the
// list a caller is working through.
std::optional<std::vector<std::filesystem::path>> WorkspaceState::roots() const {
  std::shared_lock lock(lock_);
  return roots_;
}

// Turns a closed workspace into an error, but lets an open one with an empty list through.
Result<std::vector<std::filesystem::path>> WorkspaceState::require_roots() const {
  auto current = roots();
  if (!current) return fail(CommandError::no_workspace());
  // The value moved from is the local copy; roots_ stays as it was.
  return std::move(*current);
}

void WorkspaceState::set_roots(std::optional<std::vector<std::filesystem::path>> roots) {
  std::unique_lock lock(lock_);
  roots_ = std::move(roots);
}

std::optional<std::string> primary_root(const WorkspaceState& workspace) {
  auto roots = workspace.roots();
  if (!roots || roots->empty()) return std::nullopt;
  return path_text(roots->front());
}

Result<std::filesystem::path> require_primary_root(const WorkspaceState& workspace) {
  auto roots = workspace.require_roots();
  if (!roots) return fail(roots.error());
  // front() on an empty vector is undefined, so an empty list is refused like a closed workspace.
  if (roots->empty()) return fail(CommandError::no_workspace());
  return roots->front();
}

Result<std::filesystem::path> default_cwd(const WorkspaceState& workspace, const std::optional<std::string>& requested) {
  auto roots = workspace.roots();
  if (!roots || roots->empty()) {
    // A HOME that is set but empty counts as unset. The requested folder plays no part in this
    // branch.
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home);
    std::error_code ignored;
    return std::filesystem::temp_directory_path(ignored);
  }
  // A requested folder that does not resolve is an error; it does not fall back to the primary
  // root.
  if (requested) return resolve_in_workspace(*roots, *requested);
  return roots->front();
}

}  // namespace zuvo::workspace
