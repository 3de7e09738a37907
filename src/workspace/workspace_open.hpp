// Opening and closing the workspace: canonical roots, the recent-projects row, then the switch.
#pragma once

#include <string>
#include <vector>

#include "db/sqlite.hpp"
#include "runtime/app_handle.hpp"
#include "workspace/roots_follower.hpp"
#include "workspace/workspace_info.hpp"
#include "workspace/workspace_state.hpp"

namespace zuvo::workspace {

// Each text's real path (a relative text from the current folder), which must be a folder;
// duplicates dropped, first appearance kept.
Result<std::vector<std::filesystem::path>> canonical_roots(const std::vector<std::string>& paths);

// On any failure the previous workspace stays open as it was.
Result<WorkspaceInfo> workspace_open(App& app, WorkspaceState& workspace, db::Database& database,
                                     RootsFollower& follower, const std::vector<std::string>& paths);
void workspace_close(WorkspaceState& workspace, RootsFollower& follower);

}  // namespace zuvo::workspace
