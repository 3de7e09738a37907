// The agent arguments that several command areas read the same way.
#pragma once

#include <optional>

#include "agents/agent_modes.hpp"
#include "agents/launch_plan.hpp"
#include "commands/context.hpp"

namespace zuvo::commands {

// "mode": absent or null is none; any name outside the four is the argument error.
std::optional<agents::AgentMode> mode_arg(CommandContext& ctx);
// "effort": absent or null is none; any name outside the five is the argument error.
std::optional<agents::ReasoningEffort> effort_arg(CommandContext& ctx);
// What a terminal launch and a chat start both take after the agent and its folder, in that order:
// resume, profileId, task, mode, effort, model, conversationId, fork, worktreeId.
void read_launch_options(CommandContext& ctx, agents::LaunchRequest& request);

}  // namespace zuvo::commands
