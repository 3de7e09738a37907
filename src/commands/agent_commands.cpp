#include "agents/agent_launch.hpp"
#include "app/app_state.hpp"
#include "commands/areas.hpp"

namespace zuvo::commands {

namespace {

using namespace zuvo::agents;

std::optional<AgentMode> mode_arg(CommandContext& ctx) {
  auto name = ctx.optional_arg<std::string>("mode");
  if (!name) return std::nullopt;
  auto mode = agent_mode_from_name(*name);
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

Reply agent_launch_command(CommandContext& ctx) {
  LaunchRequest request;
  request.agent_id = ctx.arg<std::string>("agentId");
  request.cwd = ctx.optional_arg<std::string>("cwd");
  auto cols = ctx.arg<std::uint16_t>("cols");
  auto rows = ctx.arg<std::uint16_t>("rows");
  request.resume = ctx.arg<bool>("resume");
  request.profile_id = ctx.optional_arg<std::int64_t>("profileId");
  request.task = ctx.optional_arg<std::string>("task");
  request.mode = mode_arg(ctx);
  request.effort = effort_arg(ctx);
  request.model = ctx.optional_arg<std::string>("model");
  request.conversation_id = ctx.optional_arg<std::string>("conversationId");
  request.fork = ctx.optional_arg<bool>("fork");
  request.worktree_id = ctx.optional_arg<std::string>("worktreeId");
  auto channel = ctx.channel_arg();

  auto info = agent_launch(launch_context(ctx.state()), request, cols, rows, terminals::channel_sink(channel));
  if (!info) return Reply::error(info.error());
  return Reply::success(terminals::write_terminal_info(*info));
}

constexpr Binding kBindings[] = {
    {"agent_launch", agent_launch_command},
};

}  // namespace

std::span<const Binding> agent_commands() { return kBindings; }

}  // namespace zuvo::commands
