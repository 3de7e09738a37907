// The one preparation step of every agent start: request to plan (catalogue row and program,
// teammate, working folder, conversation decision and command options), plus the two small
// database writes that belong to a start.
#pragma once

#include <cstdint>
#include <optional>

#include "agents/launch_context.hpp"
#include "agents/launch_plan.hpp"
#include "common/command_error.hpp"

namespace zuvo::agents {

// Blocks (database, file system): call it off the window thread. Nothing is written.
Result<LaunchPlan> agent_launch_prepare(const LaunchContext& launch, const LaunchRequest& request);

// The teammate's run row, started now; none without a teammate.
Result<std::optional<std::int64_t>> agent_run_insert(const LaunchContext& launch, const LaunchPlan& plan);

// Records the session working in the plan's worktree; a failed write is ignored.
void launch_bind_worktree(const LaunchContext& launch, const LaunchPlan& plan, std::uint32_t session_id);

}  // namespace zuvo::agents
