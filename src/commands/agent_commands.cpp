#include "agents/agent_launch.hpp"
#include "app/app_state.hpp"
#include "commands/agent_args.hpp"
#include "commands/areas.hpp"

namespace zuvo::commands {

namespace {

using namespace zuvo::agents;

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
