// The agent arguments that several command areas read the same way.
#pragma once

#include <optional>

#include "agents/agent_modes.hpp"
#include "commands/context.hpp"

namespace zuvo::commands {

// "mode": absent or null is none; any name outside the four is the argument error.
std::optional<agents::AgentMode> mode_arg(CommandContext& ctx);
// "effort": absent or null is none; any name outside the five is the argument error.
std::optional<agents::ReasoningEffort> effort_arg(CommandContext& ctx);

}  // namespace zuvo::commands
