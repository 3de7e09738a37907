/*
 * Reads the optional agent arguments out of a command's context and maps the names to enum values,
 * so that the commands sharing them accept the same names and give the same error text.
 */
#include "commands/agent_args.hpp"

namespace zuvo::commands {

using namespace zuvo::agents;

std::optional<AgentMode> mode_arg(CommandContext& ctx) {
  auto name = ctx.optional_arg<std::string>("mode");
  if (!name) return std::nullopt;
  auto mode = agent_mode_from_name(*name);
  // An unknown name leaves through fail_arg, so an empty result tells the caller only that no mode
  // was given.
  if (!mode) ctx.fail_arg("mode", "unknown variant `" + *name + "`, expected one of `manual`, `editAuto`, `plan`, `auto`");
  return mode;
}

std::optional<ReasoningEffort> effort_arg(CommandContext& ctx) {
  auto name = ctx.optional_arg<std::string>("effort");
  if (!name) return std::nullopt;
  auto effort = reasoning_effort_from_name(*name);
  if (!effort) {
    ctx.fail_arg("effort", "unknown variant `" + *name + "`, expected one of `low`, `medium`, `high`, `xhigh`, `max`");
  }
  return effort;
}

// Leaves `agent_id` and `cwd` for the caller to set. The reads run in order, so the first bad
// argument decides the error.
void read_launch_options(CommandContext& ctx, agents::LaunchRequest& request) {
  request.resume = ctx.arg<bool>("resume");
  request.profile_id = ctx.optional_arg<std::int64_t>("profileId");
  request.task = ctx.optional_arg<std::string>("task");
  request.mode = mode_arg(ctx);
  request.effort = effort_arg(ctx);
  request.model = ctx.optional_arg<std::string>("model");
  request.conversation_id = ctx.optional_arg<std::string>("conversationId");
  request.fork = ctx.optional_arg<bool>("fork");
  request.worktree_id = ctx.optional_arg<std::string>("worktreeId");
}

}  // namespace zuvo::commands
