// The front end's pane layout, stored per workspace (keyed by the primary root's text) exactly as
// the front end sent it.
#pragma once

#include <optional>
#include <string>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"
#include "workspace/workspace_state.hpp"

namespace zuvo::workspace {

inline constexpr std::size_t kSessionLimit = 2'097'152;

// Size first, then JSON, then the workspace: a refused document never touches the database.
Status session_save(const WorkspaceState& workspace, db::Database& database, const std::string& session);
Result<std::optional<std::string>> session_load(const WorkspaceState& workspace, db::Database& database);

}  // namespace zuvo::workspace
