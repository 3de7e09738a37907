// Opening and closing the workspace: canonical roots, the recent-projects row, then the switch.
#pragma once

#include <string>
#include <vector>

#include "app/app_handle.hpp"
#include "app/app_state.hpp"
#include "workspace/workspace_info.hpp"

namespace zuvo::workspace {

// Each text's real path (a relative text from the current folder), which must be a folder;
// duplicates dropped, first appearance kept.
Result<std::vector<std::filesystem::path>> canonical_roots(const std::vector<std::string>& paths);

// On any failure the previous workspace stays open as it was.
Result<WorkspaceInfo> workspace_open(App& app, AppState& state, const std::vector<std::string>& paths);
void workspace_close(App& app, AppState& state);

}  // namespace zuvo::workspace
