// The front end's pane layout, stored per workspace (keyed by the primary root's text) exactly as
// the front end sent it.
#pragma once

#include <optional>
#include <string>

#include "app/app_state.hpp"

namespace zuvo::workspace {

inline constexpr std::size_t kSessionLimit = 2'097'152;

// Size first, then JSON, then the workspace: a refused document never touches the database.
Status session_save(AppState& state, const std::string& session);
Result<std::optional<std::string>> session_load(AppState& state);

}  // namespace zuvo::workspace
